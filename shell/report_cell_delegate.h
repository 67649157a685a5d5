// Paints every cell of a CReportListCtrl from its owner's answer, and shows a cut text in full as a tooltip.
// Holds no state of its own.
#pragma once

#include <QStyledItemDelegate>

class CReportListCtrl;

class ReportCellDelegate : public QStyledItemDelegate {
    Q_OBJECT

  public:
    // `list` is the view this delegate paints for; it outlives the delegate (it is the delegate's parent).
    explicit ReportCellDelegate(CReportListCtrl* list);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    // One line of the list's font; the owner is not asked.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

  private:
    CReportListCtrl* m_list;
};
