// How the report list reacts: clicks report the hit cell, header right-clicks the column, hovering never
// selects, and RedrawCells repaints only the visible cells asked for (counted by the owner's cell requests).
#include "report_list_fixture.h"

#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QToolTip>

#include <set>

// The left-click cases cover each alignment, the progress column and an empty area. The right
// click still counts as a list click and moves the selection, but is not reported as a cell click.
TEST_F(ReportListTest, ClicksReportTheHitCellAndSelectTheRow) {
    struct Case {
        const char* name;
        Qt::MouseButton button;
        int row; // -1: below the last row
        int column;
        bool cell_clicked;
    };
    const std::vector<Case> cases = {
        {"left click on the first cell", Qt::LeftButton, 0, 0, true},
        {"left click on a progress cell", Qt::LeftButton, 4, 4, true},
        {"left click on a centred cell", Qt::LeftButton, 2, 1, true},
        {"left click below the rows", Qt::LeftButton, -1, 2, false},
        {"right click on a cell", Qt::RightButton, 3, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QSignalSpy cells(list, &CReportListCtrl::CellClicked);
        QSignalSpy clicks(list, &CReportListCtrl::ListClicked);
        // Kept so the test can expect an unchanged selection mark after a click that hits no row.
        const int before = list->GetSelectionMark();
        // With row -1 the point is 10 pixels below row 4, the last of the fixture's five rows, in
        // the case's column.
        const QPoint at = c.row >= 0
                              ? Cell(c.row, c.column).center()
                              : QPoint(Cell(4, c.column).center().x(), Cell(4, c.column).bottom() + 10);
        QTest::mouseClick(list->viewport(), c.button, {}, at);

        // ASSERT rather than EXPECT, so the cell-click arguments are read only when the signal was
        // actually emitted.
        ASSERT_EQ(cells.count(), c.cell_clicked ? 1 : 0);
        if (c.cell_clicked) {
            EXPECT_EQ(cells[0][0].toInt(), c.row);
            EXPECT_EQ(cells[0][1].toInt(), c.column);
            // The base fixture sets no image list, so no click can be an image hit.
            EXPECT_FALSE(cells[0][2].toBool());
        }
        // Each case gives exactly one ListClicked, whether or not a cell was hit. It carries the
        // button, and its double-click flag is false.
        ASSERT_EQ(clicks.count(), 1);
        EXPECT_EQ(clicks[0][0].value<Qt::MouseButton>(), c.button);
        EXPECT_FALSE(clicks[0][1].toBool());
        EXPECT_EQ(list->GetSelectionMark(), c.row >= 0 ? c.row : before);
    }
}

TEST_F(ReportListTest, DoubleClickIsReportedOnceAsADoubleClick) {
    QSignalSpy cells(list, &CReportListCtrl::CellClicked);
    QSignalSpy clicks(list, &CReportListCtrl::ListClicked);
    // A double click arrives as press, release, double click, release.
    const QPoint at = Cell(1, 2).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, at);
    // The first click of the pair is a click; the second comes as the double click only.
    ASSERT_EQ(cells.count(), 1);
    // Two list clicks are reported for the pair: the first is flagged as a single click and the
    // second as a double click.
    ASSERT_EQ(clicks.count(), 2);
    EXPECT_FALSE(clicks[0][1].toBool());
    EXPECT_TRUE(clicks[1][1].toBool());
    EXPECT_EQ(list->GetSelectionMark(), 1);
}

TEST_F(ReportListTest, HeaderRightClickReportsTheColumnUnderTheCursor) {
    QHeaderView* header = list->horizontalHeader();
    // Half the header's height keeps every click inside the header row.
    const int y = header->height() / 2;
    struct Case {
        const char* name;
        QPoint at;
        int column;
    };
    // Progress is 270 pixels wide, so +269 is its last pixel and +275 lies past every section,
    // which is reported as column -1.
    const std::vector<Case> cases = {
        {"first column", QPoint(5, y), 0},
        {"middle of Output", QPoint(header->sectionViewportPosition(3) + 60, y), 3},
        {"last pixel of Progress", QPoint(header->sectionViewportPosition(4) + 269, y), 4},
        {"right of every column", QPoint(header->sectionViewportPosition(4) + 270 + 5, y), -1},
    };
    // Checks that the point past the last section is still inside the header viewport. The five
    // columns total 670 pixels in a window 760 wide, so the click lands on empty header and not
    // outside it.
    ASSERT_LT(cases.back().at.x(), header->viewport()->width());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QSignalSpy spy(list, &CReportListCtrl::HeaderRightClicked);
        QTest::mouseClick(header->viewport(), Qt::RightButton, {}, c.at);
        ASSERT_EQ(spy.count(), 1);
        EXPECT_EQ(spy[0][0].toInt(), c.column);
        // The second argument is the click position in global screen coordinates, not viewport
        // coordinates.
        EXPECT_EQ(spy[0][1].toPoint(), header->viewport()->mapToGlobal(c.at));
    }
    QSignalSpy spy(list, &CReportListCtrl::HeaderRightClicked);
    // A left click on the header emits nothing; only right clicks are reported.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(5, y));
    EXPECT_EQ(spy.count(), 0);
}

// Moving over rows updates GetHotRow to the row under the cursor, while the selection mark stays
// on row 1.
TEST_F(ReportListTest, HoveringMarksTheHotRowButNeverSelects) {
    list->SelectRow(1);
    for (int row : {0, 2, 3, 4}) {
        QTest::mouseMove(list->viewport(), Cell(row, 2).center());
        EXPECT_EQ(list->GetHotRow(), row);
        EXPECT_EQ(list->GetSelectionMark(), 1);
    }
    // Dragging with the button held does not move the selection either.
    QTest::mousePress(list->viewport(), Qt::LeftButton, {}, Cell(2, 1).center());
    QTest::mouseMove(list->viewport(), Cell(3, 1).center());
    QTest::mouseMove(list->viewport(), Cell(4, 1).center());
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, Cell(4, 1).center());
    // The press selects row 2. Dragging over rows 3 and 4 neither moves the selection nor extends
    // it, so row 2 alone stays selected.
    EXPECT_EQ(list->GetSelectionMark(), 2);
    EXPECT_EQ(list->selectionModel()->selectedRows().size(), 1);
    EXPECT_TRUE(list->selectionModel()->isRowSelected(2, {}));
}

TEST_F(ReportListTest, RedrawCellsAsksOnlyForTheVisibleCellsOfItsColumn) {
    // One hundred rows are more than the view can show, so part of the list lies below the
    // viewport.
    list->SetItemCount(100);
    Flush();
    const int top = list->rowAt(0);
    // These are the rows under the viewport's first and last pixel lines. The asserts pin the
    // layout the cases rely on: the view starts at row 0 and ends between rows 3 and 49.
    const int bottom = list->rowAt(list->viewport()->height() - 1);
    ASSERT_EQ(top, 0);
    ASSERT_GT(bottom, 2);
    ASSERT_LT(bottom, 50);

    struct Case {
        const char* name;
        int first;
        int last;
        int column;
        std::set<std::pair<int, int>> expected;
        // Cases that name no part redraw the whole cell bounds.
        int part = cell_part_bounds;
    };
    // Rows 0 through `bottom` of column 4 are all the progress cells that are visible, so this is
    // the expected result for a range that runs past the view.
    std::set<std::pair<int, int>> visible_progress;
    for (int row = 0; row <= bottom; ++row)
        visible_progress.insert({row, 4});
    // The test expects reversed rows to be put in order, rows outside the view to be skipped, and
    // a missing column to give nothing. Asking for the image part with no image list set also
    // gives no request.
    const std::vector<Case> cases = {
        {"one cell", 2, 2, 4, {{2, 4}}},
        {"one cell of the first column", 1, 1, 0, {{1, 0}}},
        {"rows given last first", 2, 1, 3, {{1, 3}, {2, 3}}},
        {"a range reaching below the view", 0, 99, 4, visible_progress},
        {"rows all below the view", 60, 70, 4, {}},
        {"rows all above the view", -5, -1, 4, {}},
        {"a column that does not exist", 1, 1, 9, {}},
        {"the label part", 1, 1, 3, {{1, 3}}, cell_part_label},
        {"the image part without an image list", 1, 1, 3, {}, cell_part_image},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Requests are cleared before each call, and Flush lets the repaint happen, so only the
        // cells painted because of this RedrawCells call are counted.
        requests.clear();
        list->RedrawCells(c.first, c.last, c.column, c.part);
        Flush();
        // Only which cells were asked for is compared, not how many times each one was asked.
        std::set<std::pair<int, int>> asked;
        for (const auto& [cell, count] : requests)
            asked.insert(cell);
        EXPECT_EQ(asked, c.expected);
    }

    // Scrolled to the end, the first rows are out of view.
    list->scrollToBottom();
    Flush();
    requests.clear();
    // After scrolling to the end, rows 0 to 3 are out of view, so redrawing them paints nothing
    // and the owner is asked for no cells.
    list->RedrawCells(0, 3, 4);
    Flush();
    EXPECT_TRUE(requests.empty());
}

// Unlike the repaint requests, dataChanged covers rows that are out of view. Its rows are put in
// order and clamped to 0..99: for example -5..3 gives 0..3 and 95..140 gives 95..99. A range lying
// wholly past the last row, or a column that does not exist, emits no signal.
TEST_F(ReportListTest, RedrawCellsTellsTheModelsFollowersWhichCellsChangedInViewOrNot) {
    list->SetItemCount(100);
    Flush();
    QSignalSpy changed(list->model(), &QAbstractItemModel::dataChanged);
    struct Case {
        int first, last, column;
        int top, bottom; // -1: no signal
    };
    const Case cases[] = {
        {2, 2, 4, 2, 2},      {5, 1, 3, 1, 5},       {60, 70, 4, 60, 70}, {-5, 3, 1, 0, 3},
        {95, 140, 0, 95, 99}, {120, 130, 4, -1, -1}, {1, 1, 9, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << ".." << c.last << " column " << c.column);
        changed.clear();
        list->RedrawCells(c.first, c.last, c.column);
        // A top of -1 marks the cases that must emit nothing.
        if (c.top < 0) {
            EXPECT_TRUE(changed.isEmpty());
            continue;
        }
        // There is a single signal per call, and both of its corners lie in the one requested
        // column.
        ASSERT_EQ(changed.size(), 1);
        const QModelIndex top_left = changed.at(0).at(0).toModelIndex();
        const QModelIndex bottom_right = changed.at(0).at(1).toModelIndex();
        EXPECT_EQ(top_left.row(), c.top);
        EXPECT_EQ(bottom_right.row(), c.bottom);
        EXPECT_EQ(top_left.column(), c.column);
        EXPECT_EQ(bottom_right.column(), c.column);
    }
}

// Even row 0 column 0 does not exist once the count is zero, so nothing is painted or asked for.
TEST_F(ReportListTest, RedrawCellsOnAnEmptyListDoesNothing) {
    list->SetItemCount(0);
    Flush();
    requests.clear();
    list->RedrawCells(0, 0, 0);
    Flush();
    EXPECT_TRUE(requests.empty());
}

// Row 2 is selected and the list has focus, so the request for that row's cell carries the
// selected flag set.
TEST_F(ReportListTest, CellRequestsCarryRowColumnAndState) {
    list->SetFullRowSelect(true);
    list->SelectRow(2);
    FocusOn(list);
    std::vector<CellInfo> seen;
    answer = [&seen](CellInfo& cell) {
        seen.push_back(cell);
        cell.text = "answer " + std::to_string(cell.row) + "," + std::to_string(cell.column);
    };
    // A text the view asks for comes from the owner, asked once.
    requests.clear();
    // A direct model query for the display text goes to the owner once and returns the text the
    // owner wrote.
    EXPECT_EQ(list->model()->data(list->model()->index(2, 3), Qt::DisplayRole).toString(), "answer 2,3");
    EXPECT_EQ(requests.size(), 1u);
    ASSERT_EQ(seen.size(), 1u);
    const CellInfo& cell = seen[0];
    EXPECT_EQ(cell.row, 2);
    EXPECT_EQ(cell.column, 3);
    EXPECT_EQ(cell.selected, 1);
    // The test expects hot to be 0: the row is not marked hot.
    EXPECT_EQ(cell.hot, 0);
    // Every other field arrives reset, whatever the previous answer left.
    const CellInfo reset;
    EXPECT_TRUE(cell.text.empty());
    EXPECT_EQ(cell.progress_max, reset.progress_max);
    EXPECT_EQ(cell.image, reset.image);
    // The background arrives as colour_default rather than as an actual colour.
    EXPECT_EQ(cell.back_colour, colour_default);

    seen.clear();
    list->model()->data(list->model()->index(1, 3), Qt::DisplayRole);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].selected, 0);
    // The earlier answer wrote a text, yet this request arrives with an empty text, so nothing
    // carries over from one request to the next.
    EXPECT_TRUE(seen[0].text.empty());
}

// Shrinking to three rows keeps row 1, which still exists, selected. Growing to eight keeps it as
// well, and the model's row count follows the item count.
TEST_F(ReportListTest, ChangingTheRowCountKeepsTheSelectionOfRemainingRows) {
    list->SelectRow(1);
    list->SetItemCount(3);
    EXPECT_EQ(list->GetItemCount(), 3);
    EXPECT_EQ(list->GetSelectionMark(), 1);
    list->SetItemCount(8);
    EXPECT_EQ(list->GetSelectionMark(), 1);
    EXPECT_EQ(list->model()->rowCount(), 8);
}

TEST_F(ReportListTest, KeysMoveTheSelectionButTypingSearchesNothing) {
    list->SelectRow(1);
    FocusOn(list);
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(list->GetSelectionMark(), 2);
    answer = [](CellInfo& cell) { cell.text = "a" + std::to_string(cell.row); };
    // Typing does not walk the owner's rows looking for a text (painting comes later, from the event loop).
    requests.clear();
    QTest::keyClick(list, Qt::Key_A);
    EXPECT_TRUE(requests.empty());
    // Pressing 'A' leaves the mark on row 2, even though row 0's text would start with "a".
    EXPECT_EQ(list->GetSelectionMark(), 2);
}

TEST_F(ReportListTest, TooltipShowsACutTextAndTheOwnersWordOnTheCell) {
    // Column 1 is 80 pixels wide, so this text is cut when drawn.
    const std::string long_text = "a file name far too long for the eighty pixels of this column.avi";
    answer = [&long_text](CellInfo& cell) {
        cell.text = cell.row == 0 || cell.row == 3 ? long_text : "short";
        if (cell.row >= 2) cell.tooltip = "Failed: the file ends early";
    };
    struct Case {
        const char* name;
        int row;
        bool shown;
        std::string text;
    };
    // A tooltip appears only for a cut text, the owner's tooltip, or both. When both apply, the
    // full text comes first and the owner's tooltip follows on a new line. A short text with no
    // owner tooltip shows nothing.
    for (const Case& c : {Case{"cut text", 0, true, long_text}, Case{"text that fits", 1, false, ""},
                          Case{"a failed row's reason", 2, true, "Failed: the file ends early"},
                          Case{"both", 3, true, long_text + "\nFailed: the file ends early"}}) {
        SCOPED_TRACE(c.name);
        QToolTip::hideText(); // hides after a short delay
        // Waits until the previous tip is gone, so isVisible reflects only this case's event.
        ASSERT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 3000));
        const QPoint at = Cell(c.row, 1).center();
        // The ToolTip help event is sent directly instead of waiting for the hover delay. It
        // carries both the viewport position and the global position.
        QHelpEvent help(QEvent::ToolTip, at, list->viewport()->mapToGlobal(at));
        QApplication::sendEvent(list->viewport(), &help);
        EXPECT_EQ(QToolTip::isVisible(), c.shown);
        if (c.shown) {
            EXPECT_EQ(QToolTip::text(), QString::fromStdString(c.text));
        }
    }
    // Hides the last tip so a later test does not start with one still showing.
    QToolTip::hideText();
}
