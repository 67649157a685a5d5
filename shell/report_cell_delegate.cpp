#include "shell/report_cell_delegate.h"

#include "shell/report_cell_painting.h"
#include "shell/report_list_ctrl.h"

#include <QFontMetrics>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

ReportCellDelegate::ReportCellDelegate(CReportListCtrl* list) : QStyledItemDelegate(list), m_list(list) {}

void ReportCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
    const CellInfo& cell = m_list->GetCellInfo(index.row(), index.column());
    PaintReportCell(*painter, cell, m_list->CellContext(index.column(), option.rect));
}

QSize ReportCellDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    return QSize(m_list->columnWidth(index.column()), QFontMetrics(option.font).height());
}

bool ReportCellDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                   const QStyleOptionViewItem& option, const QModelIndex& index) {
    if (event->type() != QEvent::ToolTip || !index.isValid())
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const CellInfo& cell = m_list->GetCellInfo(index.row(), index.column());
    const ReportCellContext context = m_list->CellContext(index.column(), option.rect);
    const ReportCellRects rects = CellRects(cell, context);
    const int width = cell.progress_max > 0 ? rects.progress_inner.width() : rects.label.width() - 2;
    // Only a text the column cuts short needs a tooltip; the rest is readable in the cell.
    const QString full = CellDisplayText(cell.text, context.font, QWIDGETSIZE_MAX);
    if (!full.isEmpty() && CellDisplayText(cell.text, context.font, width) != full) {
        QToolTip::showText(event->globalPos(), full, view->viewport(), option.rect);
    } else {
        QToolTip::hideText();
        event->ignore();
    }
    return true;
}
