// What the report list paints: colour rules for selection, focus, hover and the reserved colours, the
// in-cell progress bar with its two-coloured text, alignment, ellipsis and '&'. Pixels are read from the
// viewport rendered into an image.
#include "report_list_fixture.h"

#include <QAbstractItemModel>

namespace {

// Each colour differs from the others and from the fixture's palette, so an exact pixel match
// shows which colour rule applied.
constexpr Colour c_back = Rgb(180, 180, 255);
constexpr Colour c_text = Rgb(10, 5, 20);
constexpr Colour c_selected_back = Rgb(30, 50, 96);
constexpr Colour c_selected_nofocus = Rgb(20, 20, 120);
constexpr Colour c_selected_text = Rgb(240, 200, 128);
constexpr Colour c_hot_text = Rgb(170, 10, 150);
constexpr Colour c_bar = Rgb(154, 30, 28);
constexpr Colour c_bar_text = Rgb(250, 240, 10);

QColor Q(Colour colour) {
    return QColor(int(colour >> 16 & 0xFF), int(colour >> 8 & 0xFF), int(colour & 0xFF));
}

// Sets the background and text colours for every state but leaves the progress fields alone. Cases
// that skip this function leave those fields at their reset values, and the list paints them from
// the palette.
void AllColours(CellInfo& cell) {
    cell.back_colour = c_back;
    cell.text_colour = c_text;
    cell.selected_back_colour = c_selected_back;
    cell.selected_back_nofocus_colour = c_selected_nofocus;
    cell.selected_text_colour = c_selected_text;
    cell.hot_text_colour = c_hot_text;
}

::testing::AssertionResult PixelIs(const QImage& image, QPoint at, const QColor& expected) {
    const QColor got = image.pixelColor(at);
    if (got.rgb() == expected.rgb()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "pixel (" << at.x() << ", " << at.y() << ") is " << got.red() << "," << got.green() << ","
           << got.blue() << " instead of " << expected.red() << "," << expected.green() << ","
           << expected.blue();
}

// The x positions on line `y` from `left` to `right` whose pixel has `colour`.
std::vector<int> ColumnsOf(const QImage& image, int y, int left, int right, const QColor& colour) {
    std::vector<int> found;
    for (int x = left; x <= right; ++x)
        if (image.pixelColor(x, y).rgb() == colour.rgb()) found.push_back(x);
    return found;
}

// Whether some pixel in `area` is (nearly: thin strokes are smoothed into the background) `colour`.
bool AnyPixelNear(const QImage& image, const QRect& area, const QColor& colour) {
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor got = image.pixelColor(x, y);
            if (std::abs(got.red() - colour.red()) < 60 && std::abs(got.green() - colour.green()) < 60 &&
                std::abs(got.blue() - colour.blue()) < 60)
                return true;
        }
    return false;
}

} // namespace

TEST_F(ReportListTest, CellColoursFollowSelectionFocusHoverAndReservedValues) {
    struct Case {
        const char* name;
        bool full_row;
        bool show_always;
        bool focus_list;
        bool select_checked_row;
        bool hover;
        std::function<void(CellInfo&)> colours;
        QColor back;
        QColor text;
    };
    using namespace test_palette;
    const auto custom = [](CellInfo& cell) { AllColours(cell); };
    // Cases that give no colours take the palette. A selected row without focus then draws the
    // Button background with plain Text. A hot selected row drawn with the system colours uses the
    // Link colour as its background and keeps HighlightedText. A selected background of
    // colour_none leaves the Base colour. A text colour of colour_none leaves the centre in the
    // background colour.
    const std::vector<Case> cases = {
        {"unselected row", true, true, true, false, false, custom, Q(c_back), Q(c_text)},
        {"selected with focus", true, true, true, true, false, custom, Q(c_selected_back),
         Q(c_selected_text)},
        {"selected without focus", true, true, false, true, false, custom, Q(c_selected_nofocus),
         Q(c_selected_text)},
        {"selection hidden without focus", true, false, false, true, false, custom, Q(c_back), Q(c_text)},
        {"system colours, unselected", true, true, true, false, false, nullptr, base, text},
        {"system colours, selected with focus", true, true, true, true, false, nullptr, highlight,
         highlighted_text},
        {"system colours, selected without focus", true, true, false, true, false, nullptr, button, text},
        {"no selection look on a selected row", true, true, true, true, false,
         [](CellInfo& cell) {
             AllColours(cell);
             cell.no_selection_look = 1;
         },
         Q(c_back), Q(c_text)},
        {"without full-row selection a later column stays plain", false, true, true, true, false, custom,
         Q(c_back), Q(c_text)},
        {"hot row", true, true, true, false, true, custom, Q(c_back), Q(c_hot_text)},
        {"hot selected row with the system selection colour", true, true, true, true, true,
         [](CellInfo& cell) { cell.hot_text_colour = c_hot_text; }, hot_light, highlighted_text},
        {"selected background none leaves the list's own background", true, true, true, true, false,
         [](CellInfo& cell) {
             AllColours(cell);
             cell.selected_back_colour = colour_none;
         },
         base, Q(c_selected_text)},
        {"text colour none draws no text", true, true, true, false, false,
         [](CellInfo& cell) {
             AllColours(cell);
             cell.text_colour = colour_none;
         },
         Q(c_back), Q(c_back)},
    };

    // Column 1 is not the first column, so full-row selection alone decides whether it is painted
    // as selected.
    const int row = 2;
    const int column = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        list->SetFullRowSelect(c.full_row);
        list->SetShowSelectionAlways(c.show_always);
        answer = [&c](CellInfo& cell) {
            // Solid block characters make the cell's centre pixel exactly the text colour whenever
            // any text is drawn.
            cell.text = solid_text;
            if (c.colours) c.colours(cell);
        };
        // Row 0 is selected when the case needs row 2 to stay unselected.
        list->SelectRow(c.select_checked_row ? row : 0);
        FocusOn(c.focus_list ? static_cast<QWidget*>(list) : other);
        const QRect cell = Cell(row, column);
        // When not hovering, the point lies 20 pixels below the last row, so no row is hot. The
        // ASSERT on the next line checks this as -1.
        QTest::mouseMove(list->viewport(),
                         c.hover ? cell.center() : Cell(4, 4).bottomRight() + QPoint(0, 20));
        ASSERT_EQ(list->GetHotRow(), c.hover ? row : -1);

        const QImage image = Render();
        // One pixel in from the corner lies inside the cell but clear of the text, so it reads the
        // background.
        EXPECT_TRUE(PixelIs(image, cell.topLeft() + QPoint(1, 1), c.back));
        EXPECT_TRUE(PixelIs(image, cell.center(), c.text));
    }
}

// Without full-row selection only the first column shows the selection, and only behind its text.
// The rest of that cell and the next column keep c_back.
TEST_F(ReportListTest, FirstColumnTextShowsTheSelectionWithoutFullRowSelection) {
    list->SetFullRowSelect(false);
    list->SetShowSelectionAlways(true);
    answer = [](CellInfo& cell) {
        AllColours(cell);
        if (cell.column == 0) cell.text = "ab";
    };
    list->SelectRow(1);
    FocusOn(list);
    const QImage image = Render();
    const QRect cell = Cell(1, 0);
    // Behind the text the selection colour, beyond it the row's own colour.
    EXPECT_FALSE(
        ColumnsOf(image, cell.center().y(), cell.left() + 2, cell.left() + 14, Q(c_selected_back)).empty());
    EXPECT_TRUE(PixelIs(image, QPoint(cell.right() - 1, cell.center().y()), Q(c_back)));
    EXPECT_TRUE(PixelIs(image, Cell(1, 1).center(), Q(c_back)));
}

TEST_F(ReportListTest, ProgressBarFillsExactlyItsShareInsideTheEdge) {
    struct Case {
        const char* name;
        int max;
        int position;
        int edge;
        Colour bar;
        bool selected;
    };
    // A position past the maximum fills the whole bar. The odd case shows the fill width is
    // truncated: in a 263-pixel interior, 3 of 7 gives 789/7 = 112 pixels.
    const std::vector<Case> cases = {
        {"45 of 100 with a sunken edge", 100, 45, 10, c_bar, false},
        {"nothing done: frame and empty bar", 100, 0, 10, c_bar, false},
        {"beyond the maximum fills it all", 100, 150, 10, c_bar, false},
        {"no edge", 100, 45, 0, c_bar, false},
        {"bar colour none fills nothing", 100, 45, 10, colour_none, false},
        {"system bar colour", 100, 45, 10, colour_default, false},
        {"selected row: selection around the bar, never inside", 100, 45, 10, c_bar, true},
        {"odd maximum truncates", 7, 3, 10, c_bar, false},
    };
    list->SetFullRowSelect(true);
    list->SetShowSelectionAlways(true);
    const int row = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        answer = [&c](CellInfo& cell) {
            AllColours(cell);
            if (cell.column != 4) return;
            cell.progress_max = c.max;
            cell.progress_pos = c.position;
            cell.progress_edge = c.edge;
            cell.progress_colour = c.bar;
        };
        list->SelectRow(c.selected ? row : 0);
        FocusOn(list);
        const QImage image = Render();

        const QRect label = Cell(row, 4);
        // The bar starts one pixel in from the left and top. It is 3 pixels narrower and 2 pixels
        // shorter than the cell, which leaves two pixel columns of cell background on the right.
        // The edge takes another 2 pixels off each side of the interior.
        const QRect bar(label.left() + 1, label.top() + 1, label.width() - 3, label.height() - 2);
        const QRect inner = c.edge ? bar.adjusted(2, 2, -2, -2) : bar;
        // The fill is clamped to 0 and to the full interior, and otherwise truncated. For example,
        // with a 263-pixel interior, 45 of 100 gives 11835/100 = 118 pixels.
        const int filled = c.position <= 0       ? 0
                           : c.position >= c.max ? inner.width()
                                                 : inner.width() * c.position / c.max;
        const int y = inner.center().y();
        // A bar colour of colour_default takes the palette's Highlight colour.
        const QColor bar_colour = c.bar == colour_default ? test_palette::highlight : Q(c.bar);
        // A selected row shows the selection colour around the bar. Inside the bar the unfilled
        // part still reads c_back, as the checks below expect for both selected and unselected
        // rows.
        const QColor around = c.selected ? Q(c_selected_back) : Q(c_back);

        EXPECT_TRUE(PixelIs(image, label.topLeft(), around));
        EXPECT_TRUE(PixelIs(image, QPoint(label.right(), y), around));
        EXPECT_TRUE(PixelIs(image, QPoint(label.right() - 1, y), around));
        // The sunken edge has two rings: Dark on the outer top-left, Light on the outer
        // bottom-right, then Shadow and Midlight one pixel further in.
        if (c.edge) {
            EXPECT_TRUE(PixelIs(image, bar.topLeft(), test_palette::dark));
            EXPECT_TRUE(PixelIs(image, bar.bottomRight(), test_palette::light));
            EXPECT_TRUE(PixelIs(image, bar.topLeft() + QPoint(1, 1), test_palette::shadow));
            EXPECT_TRUE(PixelIs(image, bar.bottomRight() - QPoint(1, 1), test_palette::midlight));
        }
        // The first and the last filled pixel are checked. With no fill, or a bar colour of
        // colour_none, the interior's first pixel stays c_back.
        if (filled > 0 && c.bar != colour_none) {
            EXPECT_TRUE(PixelIs(image, QPoint(inner.left(), y), bar_colour));
            EXPECT_TRUE(PixelIs(image, QPoint(inner.left() + filled - 1, y), bar_colour));
        } else {
            EXPECT_TRUE(PixelIs(image, QPoint(inner.left(), y), Q(c_back)));
        }
        // The pixel right after the fill must be background, which pins the fill width to the
        // exact pixel.
        if (filled < inner.width()) {
            EXPECT_TRUE(PixelIs(image, QPoint(inner.left() + filled, y), Q(c_back)));
        }
    }
}

// The same cell is drawn twice: once with the cursor away and once hovering over it. The text over
// the filled part takes progress_text_colour. From the fill edge on, it takes the row's text
// colour, which is the hot text colour when the row is hovered.
TEST_F(ReportListTest, ProgressTextChangesColourExactlyAtTheFillEdge) {
    struct Case {
        const char* name;
        bool hover;
        QColor rest;
    };
    const std::vector<Case> cases = {
        {"normal row", false, Q(c_text)},
        {"hot row", true, Q(c_hot_text)},
    };
    const int row = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        answer = [](CellInfo& cell) {
            AllColours(cell);
            if (cell.column != 4) return;
            // Sixteen block characters are wide enough to cover both sides of the 45 % fill edge.
            cell.text = solid_text + solid_text;
            cell.progress_max = 100;
            cell.progress_pos = 45;
            cell.progress_colour = c_bar;
            cell.progress_text_colour = c_bar_text;
        };
        const QRect label = Cell(row, 4);
        QTest::mouseMove(list->viewport(),
                         c.hover ? label.center() : Cell(4, 4).bottomRight() + QPoint(0, 20));
        const QImage image = Render();
        const QRect inner = QRect(label.left() + 1, label.top() + 1, label.width() - 3, label.height() - 2)
                                .adjusted(2, 2, -2, -2);
        // The same truncated formula as the fill width, so `edge` is the first unfilled pixel
        // column.
        const int edge = inner.left() + inner.width() * 45 / 100;
        const int y = inner.center().y();
        EXPECT_TRUE(PixelIs(image, QPoint(inner.left() + 1, y), Q(c_bar_text)));
        EXPECT_TRUE(PixelIs(image, QPoint(edge - 1, y), Q(c_bar_text)));
        EXPECT_TRUE(PixelIs(image, QPoint(edge, y), c.rest));
        EXPECT_TRUE(PixelIs(image, QPoint(edge + 1, y), c.rest));
    }
}

TEST_F(ReportListTest, TextFollowsTheColumnAlignmentOnOneLineWithAnEllipsis) {
    answer = [](CellInfo& cell) {
        AllColours(cell);
        // Row 0 gets two blocks in every column, which tests alignment. Row 1 gets 24 blocks and a
        // second line, far wider than column 1's 80 pixels.
        cell.text = cell.row == 0 ? "\u2588\u2588" : solid_text + solid_text + solid_text + "\nsecond line";
    };
    const QImage image = Render();
    const QColor text = Q(c_text);

    const QRect left = Cell(0, 0);
    const std::vector<int> in_left = ColumnsOf(image, left.center().y(), left.left(), left.right(), text);
    ASSERT_FALSE(in_left.empty());
    // Left-aligned text starts 2 pixels in from the cell's left edge.
    EXPECT_EQ(in_left.front(), left.left() + 2);

    const QRect centred = Cell(0, 1);
    const std::vector<int> in_centre =
        ColumnsOf(image, centred.center().y(), centred.left(), centred.right(), text);
    ASSERT_FALSE(in_centre.empty());
    // The centre of the span that runs from 2 pixels in to the cell's right edge. The run's
    // midpoint may differ from it by at most one pixel.
    const int middle = (centred.left() + 2 + centred.right()) / 2;
    EXPECT_LE(std::abs((in_centre.front() + in_centre.back()) / 2 - middle), 1);

    const QRect right = Cell(0, 3);
    const std::vector<int> in_right = ColumnsOf(image, right.center().y(), right.left(), right.right(), text);
    ASSERT_FALSE(in_right.empty());
    // Right-aligned text ends at the cell's right edge or one pixel before it.
    EXPECT_GE(in_right.back(), right.right() - 1);

    // A text longer than its column: the solid run stops short of the edge and the ellipsis follows it.
    const QRect cut = Cell(1, 1);
    const std::vector<int> run = ColumnsOf(image, cut.center().y(), cut.left(), cut.right(), text);
    ASSERT_FALSE(run.empty());
    // Extends from the first text pixel while the next pixel still matches, which finds the end of
    // the solid run.
    int run_end = run.front();
    while (run_end + 1 <= cut.right() && image.pixelColor(run_end + 1, cut.center().y()).rgb() == text.rgb())
        ++run_end;
    // The run must stop at least 4 pixels short of the edge, leaving room for the ellipsis.
    EXPECT_LE(run_end, cut.right() - 4);
    bool ellipsis_drawn = false;
    // Starts 2 pixels past the run. Any pixel in the rest of the cell that is not the background
    // counts as the ellipsis.
    for (int x = run_end + 2; x <= cut.right(); ++x)
        for (int y = cut.top(); y <= cut.bottom(); ++y)
            ellipsis_drawn |= image.pixelColor(x, y).rgb() != Q(c_back).rgb();
    EXPECT_TRUE(ellipsis_drawn);
    // One line only: nothing of the second line below the cell's middle band leaks into the next row.
    EXPECT_TRUE(PixelIs(image, QPoint(cut.left() + 1, cut.bottom()), Q(c_back)));
}

TEST_F(ReportListTest, AmpersandIsShownAsItself) {
    answer = [](CellInfo& cell) {
        AllColours(cell);
        if (cell.column == 0) cell.text = "&";
    };
    const QImage image = Render();
    const QRect cell = Cell(0, 0);
    // The 2-pixel text margin is skipped, so a match comes from the drawn character and not from
    // the cell's edge.
    EXPECT_TRUE(AnyPixelNear(image, cell.adjusted(2, 0, 0, 0), Q(c_text)));
    // The model's display text is the owner's text unchanged.
    EXPECT_EQ(list->model()->data(list->model()->index(0, 0), Qt::DisplayRole).toString(), "&");
}

TEST_F(ReportListTest, EmptyAnswerDrawsTheWindowColourAndFullRowSelection) {
    list->SetFullRowSelect(true);
    list->SetShowSelectionAlways(true);
    // With no answer set, the owner leaves every field at its reset value, so only the palette and
    // the selection state decide the colours.
    answer = nullptr;
    list->SelectRow(3);
    FocusOn(list);
    const QImage image = Render();
    for (int column = 0; column < 5; ++column) {
        SCOPED_TRACE(column);
        // Every column of unselected row 2 shows Base, and every column of selected row 3 shows
        // Highlight, which is full-row selection with the system colours.
        EXPECT_TRUE(PixelIs(image, Cell(2, column).center(), test_palette::base));
        EXPECT_TRUE(PixelIs(image, Cell(3, column).center(), test_palette::highlight));
    }
}

TEST_F(ReportListTest, CheckBoxesTakeTheFirstColumnsLeftEdgeAndPushItsTextRight) {
    answer = [](CellInfo& cell) {
        AllColours(cell);
        cell.text = "\u2588";
    };
    const QImage plain = Render();
    const QRect cell = Cell(0, 0);
    // Where the text starts before check boxes are turned on, used as the baseline for the shift.
    const int plain_start = ColumnsOf(plain, cell.center().y(), cell.left(), cell.right(), Q(c_text)).front();

    list->SetCheckBoxes(true);
    Flush();
    const QImage boxed = Render();
    const QRect boxed_cell = Cell(0, 0);
    // The search starts 16 pixels into the cell so the box's own pixels are not taken for text.
    // The text must then start more than 10 pixels further right than before.
    const std::vector<int> text =
        ColumnsOf(boxed, boxed_cell.center().y(), boxed_cell.left() + 16, boxed_cell.right(), Q(c_text));
    ASSERT_FALSE(text.empty());
    EXPECT_GT(text.front(), plain_start + 10);
    // Something other than the cell's colour is drawn where the box is.
    bool box_drawn = false;
    for (int x = boxed_cell.left(); x < text.front() - 2; ++x)
        box_drawn |= boxed.pixelColor(x, boxed_cell.center().y()).rgb() != Q(c_back).rgb();
    EXPECT_TRUE(box_drawn);
    // Column 1 still reads c_back at its corner, so the box is drawn only in the first column.
    EXPECT_TRUE(PixelIs(boxed, Cell(0, 1).topLeft() + QPoint(1, 1), Q(c_back)));
}
