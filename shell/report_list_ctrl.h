// CReportListCtrl: a report list that keeps no cell data. The owner says how many rows there are; every cell
// the list paints, and every text it needs, is asked of the owner through one CellInfo record, which the
// owner fills with text, colours and an optional progress bar. Rows are selected by the mouse button and the
// keys, never by hovering; clicks on cells and right-clicks on the header are reported with what they hit.
#pragma once

#include "jobs/task/cell_info.h"
#include "shell/report_cell_delegate.h"
#include "shell/report_cell_painting.h"

#include <QPoint>
#include <QTableView>

#include <functional>
#include <vector>

class ReportImageList;
class ReportListModel;

// Which part of a cell RedrawCells repaints.
inline constexpr int cell_part_bounds = 0; // the whole cell
inline constexpr int cell_part_image = 2;  // the image's place (nothing without an image list)
inline constexpr int cell_part_label = 3;  // the cell right of its check box and image

class CReportListCtrl : public QTableView, public ReportCellSource {
    Q_OBJECT

  public:
    // The owner's answer to a cell request: it receives the record reset, with row, column, selected and hot
    // set, and fills in what it wants. Called synchronously while the list paints; it must not repaint,
    // resize or destroy the list.
    using CellRequest = std::function<void(CellInfo& cell)>;

    explicit CReportListCtrl(QWidget* parent = nullptr);
    ~CReportListCtrl() override;

    void SetCellRequest(CellRequest request);

    // Inserts a column before `column` (at the end when out of range) with its heading, the horizontal
    // alignment of heading and cells (Qt::AlignLeft, Qt::AlignHCenter or Qt::AlignRight) and its width in
    // pixels; returns the new column's index.
    int InsertColumn(int column, const QString& heading, Qt::Alignment alignment, int width);
    int GetColumnCount() const;
    Qt::Alignment GetColumnAlignment(int column) const;

    // The number of rows; the list repaints, keeping the selection of rows that remain.
    void SetItemCount(int count);
    int GetItemCount() const;

    // The row the user or SelectRow last made current; -1 when there is none.
    int GetSelectionMark() const;
    // Makes `row` the selected and current row and scrolls it into view (a partly visible row stays put);
    // a row already selected becomes current and the other selected rows stay selected; a row outside the
    // list clears the selection.
    void SelectRow(int row);

    // The image list a cell's image index refers to unless the owner names another; nullptr for none. The
    // owner keeps it alive while the list shows it.
    void SetImageList(ReportImageList* images);
    ReportImageList* GetImageList() const { return m_image_list; }

    // Selection over the whole row; without it only the first column's text shows the selection.
    void SetFullRowSelect(bool on);
    bool GetFullRowSelect() const { return m_full_row_select; }
    // A check box at the left of every row, ticked as the owner's answer says (CellInfo::checked); a click on
    // it is reported with CheckBoxClicked and the owner decides.
    void SetCheckBoxes(bool on);
    bool GetCheckBoxes() const { return m_check_boxes; }
    // Several rows selectable with Ctrl and Shift clicks; off, one row at a time.
    void SetMultipleSelection(bool on);
    // The selected rows in ascending order.
    std::vector<int> SelectedRows() const;
    // Selects exactly `rows` and makes `current` the current row (-1: the first of them).
    void SelectRows(const std::vector<int>& rows, int current = -1);
    // Rows dragged with the left button to another place of the list are reported with RowsDragged; a
    // line shows where they will go while the drag lasts. Off by default.
    void SetRowDragging(bool on) { m_row_dragging = on; }
    // A text shown in the middle of the list while it has no rows (a hint for the user); empty for none.
    void SetEmptyText(const QString& text);
    QString EmptyText() const { return m_empty_text; }

    // Whether the selection shows while the list has not the focus (in the no-focus colours).
    void SetShowSelectionAlways(bool on);
    bool GetShowSelectionAlways() const { return m_show_selection_always; }

    // Repaints, in `column`, the cells from `first_row` to `last_row` that are visible; `part` is one of the
    // cell_part values. Nothing happens when the list is empty or every asked row is scrolled out of view.
    // `erase` is accepted for the callers' sake: every repaint here paints the background.
    void RedrawCells(int first_row, int last_row, int column, int part = cell_part_bounds,
                     bool erase = false);

    // The cells the owner redraws are what changed in its list: RedrawCells tells the model's followers too
    // (dataChanged), and the view, which RedrawCells repaints exactly, does not repaint them a second time.
    void dataChanged(const QModelIndex& top_left, const QModelIndex& bottom_right,
                     const QList<int>& roles = QList<int>()) override;

    // Asks the owner for the cell and returns its answer, valid until the next request. Overridable, so a
    // list can answer for itself.
    const CellInfo& GetCellInfo(int row, int column) override;

    // The row under the mouse, drawn in the hot colours; -1 when none.
    int GetHotRow() const { return m_hot_row; }

    // What the delegate paints a cell of `column` with, for the cell at `bounds`.
    ReportCellContext CellContext(int column, const QRect& bounds) const override;
    int CellWidth(int column) const override { return columnWidth(column); }

  signals:
    // A left click that hit a cell; `image_hit` is whether it lay on the cell's image.
    void CellClicked(int row, int column, bool image_hit);
    // A left click on the check box of `row` (before CellClicked for the same click).
    void CheckBoxClicked(int row);
    // Every left or right click and double click in the rows' area, hit or not, after CellClicked.
    void ListClicked(Qt::MouseButton button, bool double_click);
    // A right click on the header: the column under the cursor (-1 outside every column) and the cursor's
    // position on the screen.
    void HeaderRightClicked(int column, QPoint global_position);
    // `rows` (ascending: the selected rows when the dragged one is among them, else the dragged row alone)
    // were dropped before row `before` (the row count: after the last).
    void RowsDragged(const std::vector<int>& rows, int before);

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyboardSearch(const QString& search) override;
    void initViewItemOption(QStyleOptionViewItem* option) const override;

  private:
    QRect CellPartRect(int row, int column, int part) const;
    void SetHotRow(int row);
    void UpdateRow(int row);
    void UpdateRowHeight();
    // The row a drop at `y` of the viewport goes before.
    int DropPlace(int y) const;

    ReportListModel* m_model;
    ReportImageList* m_image_list = nullptr;
    CellRequest m_cell_request;
    CellInfo m_cell;
    bool m_full_row_select = false;
    bool m_check_boxes = false;
    bool m_show_selection_always = false;
    int m_hot_row = -1;
    QString m_empty_text;
    // The button of a press in the rows' area until it is released, and whether that press was the second
    // of a double click.
    Qt::MouseButton m_pressed_button = Qt::NoButton;
    bool m_pressed_double = false;
    bool m_row_dragging = false;
    int m_drag_row = -1; // the row a left press hit, while the button is down
    QPoint m_drag_start;
    int m_drop_before = -1; // while a drag of rows goes on: where they would go
};
