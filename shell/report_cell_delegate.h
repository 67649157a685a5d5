// Paints every cell of a report list from its owner's answer, and shows a cut text in full as a tooltip.
// Holds no state of its own: what it paints comes from the list through ReportCellSource, so the delegate
// knows no list class and the list can be read and changed without it.
#pragma once

#include "jobs/task/cell_info.h"
#include "shell/report_cell_painting.h"

#include <QStyledItemDelegate>

// What the delegate asks of the list it paints for.
class ReportCellSource {
  public:
    // The owner's answer for a cell, valid until the next request.
    virtual const CellInfo& GetCellInfo(int row, int column) = 0;
    // What a cell of `column` at `bounds` is painted with.
    virtual ReportCellContext CellContext(int column, const QRect& bounds) const = 0;
    // The width of `column` in the list.
    virtual int CellWidth(int column) const = 0;

  protected:
    ~ReportCellSource() = default;
};

class ReportCellDelegate : public QStyledItemDelegate {
    Q_OBJECT

  public:
    // `source` is the list this delegate paints for, and outlives it; `parent` owns the delegate.
    ReportCellDelegate(ReportCellSource& source, QObject* parent);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    // One line of the list's font; the owner is not asked.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

  private:
    ReportCellSource& m_list;
};
