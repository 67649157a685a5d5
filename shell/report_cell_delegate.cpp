/*
 * Passes every cell of a report list view to the list behind it through ReportCellSource and draws
 * it with the shared cell painter. Size and paint calls read only the source's answers. The
 * tooltip handler uses the same CellRects and CellDisplayText as the painter, so it measures the
 * text exactly where it is painted.
 */
#include "shell/report_cell_delegate.h"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

ReportCellDelegate::ReportCellDelegate(ReportCellSource& source, QObject* parent)
    : QStyledItemDelegate(parent), m_list(source) {}

void ReportCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
    // The answer is used at once, because it stays valid only until the next GetCellInfo call.
    const CellInfo& cell = m_list.GetCellInfo(index.row(), index.column());
    PaintReportCell(*painter, cell, m_list.CellContext(index.column(), option.rect));
}

QSize ReportCellDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // The width is the list's column width. The height is one line of the option's font, whatever
    // the cell holds.
    return QSize(m_list.CellWidth(index.column()), QFontMetrics(option.font).height());
}

bool ReportCellDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                   const QStyleOptionViewItem& option, const QModelIndex& index) {
    // Other help events and positions outside any item get the base class's handling.
    if (event->type() != QEvent::ToolTip || !index.isValid())
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const CellInfo& cell = m_list.GetCellInfo(index.row(), index.column());
    const ReportCellContext context = m_list.CellContext(index.column(), option.rect);
    const ReportCellRects rects = CellRects(cell, context);
    // The text's room as painted: the bar's inner width when the cell has a progress bar, since
    // the text sits on the bar; otherwise the label less the 2-pixel indent that PaintReportCell
    // puts before the text.
    const int width = cell.progress_max > 0 ? rects.progress_inner.width() : rects.label.width() - 2;
    // The owner's word on the cell (a failed row's reason) always shows; of the cell's own text only what
    // the column cuts short, the rest being readable in the cell.
    const QString full = CellDisplayText(cell.text, context.font, QWIDGETSIZE_MAX);
    QStringList tip;
    // The cell's text joins the tip only when eliding it to that width changes it.
    if (!full.isEmpty() && CellDisplayText(cell.text, context.font, width) != full) tip << full;
    if (!cell.tooltip.empty()) tip << QString::fromStdString(cell.tooltip);
    if (!tip.isEmpty()) {
        QToolTip::showText(event->globalPos(), tip.join('\n'), view->viewport(), option.rect);
    } else {
        // With nothing to show, any open tip is closed and the event is ignored. The handler still
        // returns true, so the base class does not show a tip of its own.
        QToolTip::hideText();
        event->ignore();
    }
    return true;
}
