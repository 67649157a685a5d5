/*
 * Connects a model that stores only the row count and the columns to an owner that supplies
 * everything else. Each text and tooltip the view reads calls GetCellInfo. GetCellInfo resets one
 * shared CellInfo record, fills in the row's selected and hot state, and then passes it to the
 * owner's request. The delegate receives the list itself as its cell source. Mouse handling tracks
 * the hot row and turns a plain left drag into a drop line that ends in RowsDragged; any other
 * release is reported as check box, cell and list clicks, after the view has updated the
 * selection. RedrawCells both notifies the model and repaints the visible cells, since the
 * overridden dataChanged repaints nothing.
 */
#include "shell/report_list_ctrl.h"

#include "shell/report_cell_delegate.h"
#include "shell/report_image_list.h"
#include "shell/report_list_model.h"

#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionViewItem>

#include <algorithm>
#include <utility>

CReportListCtrl::CReportListCtrl(QWidget* parent) : QTableView(parent) {
    // The model keeps no text, so the owner's request runs once for every text the view reads, on
    // top of once for every painted cell.
    m_model = new ReportListModel(
        [this](int row, int column) { return QString::fromStdString(GetCellInfo(row, column).text); }, this);
    m_model->SetCellToolTip(
        [this](int row, int column) { return QString::fromStdString(GetCellInfo(row, column).tooltip); });
    setModel(m_model);
    setItemDelegate(new ReportCellDelegate(*this, this));

    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setTabKeyNavigation(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);

    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    QHeaderView* header = horizontalHeader();
    header->setSectionsClickable(false);
    header->setHighlightSections(false);
    header->setSortIndicatorShown(false);
    header->setStretchLastSection(false);
    header->setSectionsMovable(false);
    header->setSectionResizeMode(QHeaderView::Interactive);
    // Right-button releases on the header's viewport reach eventFilter this way and become
    // HeaderRightClicked.
    header->viewport()->installEventFilter(this);

    // Moves are followed only to know the hot row; they never reach the view's own handling, which would
    // select by dragging.
    viewport()->setMouseTracking(true);
    // The height depends on the font and on check boxes; SetCheckBoxes and changeEvent compute it
    // again.
    UpdateRowHeight();
}

CReportListCtrl::~CReportListCtrl() = default;

void CReportListCtrl::SetCellRequest(CellRequest request) {
    m_cell_request = std::move(request);
    viewport()->update();
}

int CReportListCtrl::InsertColumn(int column, const QString& heading, Qt::Alignment alignment, int width) {
    const int index = m_model->InsertColumn(column, heading, alignment);
    if (width >= 0) setColumnWidth(index, width);
    return index;
}

int CReportListCtrl::GetColumnCount() const {
    return m_model->columnCount();
}

Qt::Alignment CReportListCtrl::GetColumnAlignment(int column) const {
    return m_model->ColumnAlignment(column);
}

void CReportListCtrl::SetItemCount(int count) {
    m_model->SetRowCount(count);
    // Keeps m_hot_row either -1 or a row of the list: with hot row 7 and the count going to 5 it
    // becomes -1.
    if (m_hot_row >= m_model->rowCount()) m_hot_row = -1;
    viewport()->update();
}

int CReportListCtrl::GetItemCount() const {
    return m_model->rowCount();
}

int CReportListCtrl::GetSelectionMark() const {
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.row() : -1;
}

void CReportListCtrl::SelectRow(int row) {
    // Covers -1 as well; only the selection is cleared and the current index stays where it was.
    if (row < 0 || row >= GetItemCount()) {
        selectionModel()->clearSelection();
        return;
    }
    const QModelIndex index = m_model->index(row, 0);
    // A row already among several selected ones becomes current and the others stay selected, so that the
    // owner's highlight after a Ctrl+click keeps what the user chose.
    const bool keep_others = selectionModel()->isRowSelected(row, {});
    // NoUpdate moves only the current index; ClearAndSelect with Rows replaces the whole selection
    // with this row.
    selectionModel()->setCurrentIndex(index, keep_others ? QItemSelectionModel::NoUpdate
                                                         : QItemSelectionModel::ClearAndSelect |
                                                               QItemSelectionModel::Rows);
    // Scrolls only when no pixel of the row lies in the viewport, so a partly visible row is not
    // moved fully into view.
    if (!visualRect(index).intersects(viewport()->rect())) scrollTo(index, QAbstractItemView::EnsureVisible);
}

void CReportListCtrl::SetImageList(ReportImageList* images) {
    m_image_list = images;
    viewport()->update();
}

void CReportListCtrl::SetFullRowSelect(bool on) {
    m_full_row_select = on;
    viewport()->update();
}

void CReportListCtrl::SetCheckBoxes(bool on) {
    m_check_boxes = on;
    UpdateRowHeight();
    viewport()->update();
}

void CReportListCtrl::SetMultipleSelection(bool on) {
    setSelectionMode(on ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

std::vector<int> CReportListCtrl::SelectedRows() const {
    std::vector<int> rows;
    for (const QModelIndex& index : selectionModel()->selectedRows())
        rows.push_back(index.row());
    // Sorted so that callers and RowsDragged get ascending rows, whatever order the selection
    // ranges hold.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void CReportListCtrl::SetEmptyText(const QString& text) {
    m_empty_text = text;
    viewport()->update();
}

void CReportListCtrl::paintEvent(QPaintEvent* event) {
    QTableView::paintEvent(event);
    // m_drop_before is 0 or more only while a drag of rows goes on; mousePressEvent and
    // mouseReleaseEvent reset it to -1.
    if (m_drop_before >= 0) {
        // Where the dragged rows will go: a line between two rows.
        const int count = GetItemCount();
        // A drop after the last row uses the last row's bottom edge: with 5 rows and m_drop_before
        // 5, row 4 is taken and y is its bottom.
        const QRect row = visualRect(m_model->index(std::min(m_drop_before, count - 1), 0));
        const int y = m_drop_before < count ? row.top() : row.bottom();
        QPainter painter(viewport());
        painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
        painter.drawLine(0, y, viewport()->width(), y);
    }
    // The hint is painted over the base paint, and only for an empty list with a non-empty text.
    if (GetItemCount() != 0 || m_empty_text.isEmpty()) return;
    QPainter painter(viewport());
    QColor colour = palette().color(QPalette::Text);
    colour.setAlphaF(0.55);
    painter.setPen(colour);
    painter.drawText(viewport()->rect().adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWordWrap,
                     m_empty_text);
}

void CReportListCtrl::SetShowSelectionAlways(bool on) {
    m_show_selection_always = on;
    viewport()->update();
}

void CReportListCtrl::RedrawCells(int first_row, int last_row, int column, int part, bool /*erase*/) {
    const int count = GetItemCount();
    if (count == 0 || column < 0 || column >= GetColumnCount()) return;
    // The model is told of the whole asked range, clamped to the list, before the visibility
    // checks, so its followers also learn of rows scrolled out of view.
    m_model->CellsChanged(first_row, last_row, column);
    // rowAt(0) is -1 when no row lies at the top of the viewport, which leaves nothing to repaint.
    const int top = rowAt(0);
    if (top < 0) return;
    int bottom = rowAt(viewport()->height() - 1);
    // When the rows end above the viewport's bottom, rowAt finds none there and the last row
    // stands in for it.
    if (bottom < 0) bottom = count - 1;

    int low = std::min(first_row, last_row);
    int high = std::max(first_row, last_row);
    if (high < top || low > bottom) return;
    low = std::max(low, top);
    high = std::min(high, bottom);
    // Rows stack vertically, so the union of the first and last visible cells covers every row
    // between them: with rows 3 to 40 asked and 10 to 25 visible, the area spans rows 10 to 25.
    const QRect area = CellPartRect(low, column, part) | CellPartRect(high, column, part);
    if (!area.isEmpty()) viewport()->update(area);
}

// Empty so that the base view does not repaint the changed cells again; RedrawCells has already
// asked for exactly the needed area.
void CReportListCtrl::dataChanged(const QModelIndex&, const QModelIndex&, const QList<int>&) {}

QRect CReportListCtrl::CellPartRect(int row, int column, int part) const {
    const QRect bounds = visualRect(m_model->index(row, column));
    // cell_part_bounds, and any value below cell_part_image, gives the whole cell.
    if (part < cell_part_image) return bounds;
    // Where an image of the list's own image list would sit; the owner is not asked.
    CellInfo cell;
    cell.image = 0;
    cell.image_list = m_image_list;
    // The layout uses image 0 of the list's image list when it holds at least one image, and an
    // empty record otherwise. Any part other than the image gets the label rectangle.
    const ReportCellRects rects =
        CellRects(m_image_list && m_image_list->Count() > 0 ? cell : CellInfo{}, CellContext(column, bounds));
    if (part == cell_part_image) return rects.image;
    return rects.label;
}

const CellInfo& CReportListCtrl::GetCellInfo(int row, int column) {
    // m_cell is shared: each call overwrites the previous answer, so a reference kept from an
    // earlier call changes under its holder.
    m_cell = CellInfo{};
    m_cell.row = row;
    m_cell.column = column;
    // Selection is read from column 0, because SelectRow and SelectRows select whole rows; a row
    // or column outside the list never counts as selected.
    const bool row_selected = row >= 0 && row < GetItemCount() && column >= 0 && column < GetColumnCount() &&
                              selectionModel()->isSelected(m_model->index(row, 0));
    const bool focus = hasFocus() || viewport()->hasFocus();
    // Without full-row select only column 0 shows the selection, and without show-selection-always
    // it shows only while the list or its viewport has the focus.
    m_cell.selected =
        row_selected && (column == 0 || m_full_row_select) && (focus || m_show_selection_always);
    m_cell.hot = row >= 0 && row == m_hot_row;
    m_cell.image_list = m_image_list;
    // The owner runs last, so it can still change selected and hot.
    if (m_cell_request) m_cell_request(m_cell);
    return m_cell;
}

ReportCellContext CReportListCtrl::CellContext(int column, const QRect& bounds) const {
    ReportCellContext context;
    context.bounds = bounds;
    context.alignment = GetColumnAlignment(column);
    context.list_has_focus = hasFocus() || viewport()->hasFocus();
    context.full_row_select = m_full_row_select;
    context.check_box = m_check_boxes && column == 0;
    context.palette = palette();
    context.font = font();
    context.style = style();
    context.widget = this;
    return context;
}

void CReportListCtrl::mousePressEvent(QMouseEvent* event) {
    // The base handler runs first, so the selection already reflects the press.
    QTableView::mousePressEvent(event);
    m_pressed_button = event->button();
    m_pressed_double = false;
    const bool plain_left = event->button() == Qt::LeftButton && event->modifiers() == Qt::NoModifier;
    // Only a plain left press can start a drag, so Ctrl and Shift presses stay selection edits; a
    // press below the rows gives -1.
    m_drag_row = m_row_dragging && plain_left ? rowAt(event->position().toPoint().y()) : -1;
    m_drag_start = event->position().toPoint();
    m_drop_before = -1;
}

void CReportListCtrl::mouseMoveEvent(QMouseEvent* event) {
    const QPoint position = event->position().toPoint();
    // A position outside the viewport means no hot row.
    SetHotRow(viewport()->rect().contains(position) ? rowAt(position.y()) : -1);
    if (m_drag_row >= 0 && (event->buttons() & Qt::LeftButton) &&
        (m_drop_before >= 0 || (position - m_drag_start).manhattanLength() >= QApplication::startDragDistance())) {
        m_drop_before = DropPlace(position.y());
        viewport()->update();
    }
    event->accept();
}

int CReportListCtrl::DropPlace(int y) const {
    const int row = rowAt(y);
    // Above the first row a drop goes to 0; below the last, to the row count.
    if (row < 0) return y < 0 ? 0 : GetItemCount();
    const QRect bounds = visualRect(m_model->index(row, 0));
    // The lower half of a row places the drop after it: for a row 3 spanning y 60 to 79, the
    // centre is 69, so y 70 gives 4 and y 69 gives 3.
    return y > bounds.center().y() ? row + 1 : row;
}

void CReportListCtrl::SelectRows(const std::vector<int>& rows, int current) {
    QItemSelection selection;
    // Rows outside the list are skipped, and each kept row is selected across every column.
    for (const int row : rows)
        if (row >= 0 && row < GetItemCount())
            selection.select(m_model->index(row, 0), m_model->index(row, m_model->columnCount() - 1));
    // ClearAndSelect drops the previous selection even when `rows` is empty.
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    // The default current row is the first given row; if that row lies outside the list, the range
    // check below skips it.
    if (current < 0 && !rows.empty()) current = rows.front();
    if (current >= 0 && current < GetItemCount())
        selectionModel()->setCurrentIndex(m_model->index(current, 0), QItemSelectionModel::NoUpdate);
}

void CReportListCtrl::mouseReleaseEvent(QMouseEvent* event) {
    const Qt::MouseButton button = event->button();
    // Releases of buttons other than the pressed one still reach the base view but report nothing.
    const bool ours = button == m_pressed_button;
    const bool double_click = ours && m_pressed_double;
    if (ours) m_pressed_button = Qt::NoButton;
    // The base view never sees a release that ends a drag, so the selection stays as it was and no
    // click signals are sent.
    if (button == Qt::LeftButton && m_drop_before >= 0) {
        // A drag of rows ends in their move, not in a click.
        const int dragged = std::exchange(m_drag_row, -1);
        const int before = std::exchange(m_drop_before, -1);
        std::vector<int> rows = SelectedRows();
        // An unselected dragged row moves alone: with rows 2 and 5 selected, dragging row 7
        // reports just row 7.
        if (std::find(rows.begin(), rows.end(), dragged) == rows.end()) rows = {dragged};
        viewport()->update();
        emit RowsDragged(rows, before);
        return;
    }
    // Drops a press that never moved far enough to start a drag.
    m_drag_row = -1;
    QTableView::mouseReleaseEvent(event);
    if (!ours || (button != Qt::LeftButton && button != Qt::RightButton)) return;
    // A double click is reported once its release has been handled: the view's own handling of that release
    // may change the selection, and the owner must see the list as it then is.
    if (double_click) {
        emit ListClicked(button, true);
        return;
    }

    // A slot connected to these signals may destroy the list; after that, no member may be
    // touched.
    QPointer<CReportListCtrl> alive(this);
    if (button == Qt::LeftButton) {
        const QModelIndex hit = indexAt(event->position().toPoint());
        if (hit.isValid()) {
            // The hit rectangles come from the same cell record and context that the delegate is
            // given, so hits on the check box and image match what is painted.
            const ReportCellRects rects =
                CellRects(GetCellInfo(hit.row(), hit.column()), CellContext(hit.column(), visualRect(hit)));
            if (rects.check_box.contains(event->position().toPoint())) {
                emit CheckBoxClicked(hit.row());
                if (!alive) return;
            }
            emit CellClicked(hit.row(), hit.column(), rects.image.contains(event->position().toPoint()));
        }
    }
    if (alive) emit ListClicked(button, false);
}

// The flag makes the next release report a double click and skip the cell signals.
void CReportListCtrl::mouseDoubleClickEvent(QMouseEvent* event) {
    QTableView::mouseDoubleClickEvent(event);
    m_pressed_button = event->button();
    m_pressed_double = true;
}

bool CReportListCtrl::viewportEvent(QEvent* event) {
    // No move event arrives after the mouse leaves, so the hot row must be cleared here.
    if (event->type() == QEvent::Leave || event->type() == QEvent::HoverLeave) SetHotRow(-1);
    return QTableView::viewportEvent(event);
}

void CReportListCtrl::focusInEvent(QFocusEvent* event) {
    QTableView::focusInEvent(event);
    viewport()->update(); // the selected row changes colour with the focus
}

void CReportListCtrl::focusOutEvent(QFocusEvent* event) {
    QTableView::focusOutEvent(event);
    viewport()->update();
}

void CReportListCtrl::changeEvent(QEvent* event) {
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) UpdateRowHeight();
}

bool CReportListCtrl::eventFilter(QObject* watched, QEvent* event) {
    QHeaderView* header = horizontalHeader();
    if (watched == header->viewport() && event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::RightButton) {
            const QPoint position = mouse->position().toPoint();
            const int column =
                header->viewport()->rect().contains(position) ? header->logicalIndexAt(position) : -1;
            emit HeaderRightClicked(column, header->viewport()->mapToGlobal(position));
        }
    }
    // The event is passed on, not consumed.
    return QTableView::eventFilter(watched, event);
}

void CReportListCtrl::keyboardSearch(const QString& /*search*/) {
    // Typing a letter would ask the owner for the text of every row; the list has no type-ahead.
}

void CReportListCtrl::initViewItemOption(QStyleOptionViewItem* option) const {
    QTableView::initViewItemOption(option);
    // The delegate paints every cell completely; the style's row panel beneath it must paint nothing, or a
    // cell whose owner asks for no fill would show the style's selection instead of the list's background.
    option->showDecorationSelected = false;
    option->palette.setBrush(QPalette::Highlight, Qt::transparent);
    option->palette.setBrush(QPalette::AlternateBase, Qt::transparent);
}

void CReportListCtrl::SetHotRow(int row) {
    // An unchanged row repaints nothing.
    if (row == m_hot_row) return;
    const int old = m_hot_row;
    m_hot_row = row;
    // Both the old and new rows are repainted; UpdateRow ignores -1 and rows outside the list.
    UpdateRow(old);
    UpdateRow(row);
}

void CReportListCtrl::UpdateRow(int row) {
    if (row < 0 || row >= GetItemCount()) return;
    viewport()->update(QRect(0, rowViewportPosition(row), viewport()->width(), rowHeight(row)));
}

void CReportListCtrl::UpdateRowHeight() {
    // The font's height plus 4, raised to the indicator height plus 2 with check boxes: a font
    // height of 16 gives 20, and an indicator of 13 (15) leaves it at 20.
    int height = fontMetrics().height() + 4;
    if (m_check_boxes)
        height = std::max(height, style()->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, this) + 2);
    // A minimum of 1 keeps the header's own minimum from raising a small computed height.
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(height);
}
