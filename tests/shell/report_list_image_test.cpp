// Images at the left of a cell: placement, the selection blend, the plain-background flag, and clicks that
// report whether they hit the image.
#include "report_list_fixture.h"

#include "shell/report_image_list.h"

#include <QSignalSpy>

namespace {

// Both colours differ from every palette colour the fixture sets, so a pixel read back shows
// whether the owner's background or its selected background was painted.
constexpr Colour i_back = Rgb(180, 180, 255);
constexpr Colour i_selected_back = Rgb(30, 50, 96);
const QColor green(0, 200, 0);

// Takes red from bits 16 to 23, green from bits 8 to 15 and blue from bits 0 to 7 of the Colour.
// The tests use it to turn the owner's colours into the QColor the rendered image is compared
// against.
QColor Q(Colour colour) {
    return QColor(int(colour >> 16 & 0xFF), int(colour >> 8 & 0xFF), int(colour & 0xFF));
}

// Fills with a single opaque colour, so every pixel of the drawn image is exactly `green` until
// the list blends it.
QImage Solid(QSize size, const QColor& colour) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return image;
}

// Compares each channel separately. A tolerance of 2 absorbs rounding in the blend; the tolerance
// of 60 in the not-drawn check rejects anything that is still close to green.
bool Near(const QColor& got, const QColor& expected, int tolerance) {
    return std::abs(got.red() - expected.red()) <= tolerance &&
           std::abs(got.green() - expected.green()) <= tolerance &&
           std::abs(got.blue() - expected.blue()) <= tolerance;
}

} // namespace

// Image index 0 is the only image, so index 3 is out of range. Full-row selection with the
// selection always shown lets column 3 of a selected row be painted as selected.
class ReportListImageTest : public ReportListTest {
  protected:
    void SetUp() override {
        ReportListTest::SetUp();
        images.Add(Solid({16, 16}, green));
        list->SetImageList(&images);
        list->SetFullRowSelect(true);
        list->SetShowSelectionAlways(true);
    }
    ReportImageList images{QSize(16, 16)};
};

TEST_F(ReportListImageTest, ImagesSitAtTheCellsLeftOrCentreAndTakeTheSelectionBlend) {
    struct Case {
        const char* name;
        int image;
        bool centred;
        bool selected;
        int no_selection_look;
        int blend_style;
        bool image_plain;
        bool drawn;
        QColor image_colour; // inside the image
        QColor left_edge;    // the cell's first pixel column, left of the image
    };
    // Expected blends of green (0,200,0) with i_selected_back (30,50,96). Half is the mean of each
    // channel, (15,125,48). Quarter weights the image three to one and truncates, giving
    // (7,162,24).
    const QColor half = QColor((0 + 30) / 2, (200 + 50) / 2, (0 + 96) / 2);
    const QColor quarter = QColor((0 * 3 + 30) / 4, (200 * 3 + 50) / 4, (0 * 3 + 96) / 4);
    // In every selected case with image_plain set, the cell's left edge still reads i_back. Only
    // clearing image_plain brings i_selected_back there, while the image gets the same half blend
    // either way.
    const std::vector<Case> cases = {
        {"at the left", 0, false, false, 0, 4, true, true, green, Q(i_back)},
        {"no image", -1, false, false, 0, 4, true, false, {}, Q(i_back)},
        {"an index the list does not have", 3, false, false, 0, 4, true, false, {}, Q(i_back)},
        {"selected: half blended with the selection colour", 0, false, true, 0, 4, true, true, half,
         Q(i_back)},
        {"selected with a quarter blend", 0, false, true, 0, 2, true, true, quarter, Q(i_back)},
        {"selected without blending", 0, false, true, 0, 0, true, true, green, Q(i_back)},
        {"selected with the no-selection look", 0, false, true, 1, 4, true, true, green, Q(i_back)},
        {"selected, background not plain", 0, false, true, 0, 4, false, true, half, Q(i_selected_back)},
        {"centred", 0, true, false, 0, 4, true, true, green, Q(i_back)},
    };
    // Only column 3 gets the image fields. Every column gets the two background colours.
    const int row = 2;
    const int column = 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The lambda captures `c` by reference. It is replaced in each iteration before rendering,
        // so it never outlives the case it reads.
        answer = [&c](CellInfo& cell) {
            cell.back_colour = i_back;
            cell.selected_back_colour = i_selected_back;
            if (cell.column != 3) return;
            cell.image = c.image;
            cell.image_centred = c.centred ? 1 : 0;
            cell.image_blend_style = c.blend_style;
            cell.image_plain = c.image_plain ? 1 : 0;
            cell.no_selection_look = c.no_selection_look;
        };
        // Unselected cases select row 0 instead, so row 2 stays unselected while the list still
        // has a selection.
        list->SelectRow(c.selected ? row : 0);
        FocusOn(list);
        const QImage image = Render();
        const QRect cell = Cell(row, column);
        // The image starts one pixel in from the cell's left edge. When centred, its 16 pixels sit
        // on the cell's middle with the same one-pixel shift. For example, a cell at x=280 that is
        // 120 wide gives 280+60-8+1=333.
        const int image_left = c.centred ? cell.left() + cell.width() / 2 - 8 + 1 : cell.left() + 1;
        const QPoint inside(image_left + 8, cell.top() + cell.height() / 2);
        // The middle and both end columns of the 16-pixel span must match, and the pixel at
        // image_left+16 must not, which fixes the image's width.
        if (c.drawn) {
            EXPECT_TRUE(Near(image.pixelColor(inside), c.image_colour, 2));
            EXPECT_TRUE(Near(image.pixelColor(image_left, inside.y()), c.image_colour, 2));
            EXPECT_TRUE(Near(image.pixelColor(image_left + 15, inside.y()), c.image_colour, 2));
            EXPECT_FALSE(Near(image.pixelColor(image_left + 16, inside.y()), c.image_colour, 2));
        } else {
            EXPECT_FALSE(Near(image.pixelColor(inside), green, 60));
        }
        // Compared exactly: the first pixel of the cell shows whether the background under the
        // image was plain or selected.
        EXPECT_EQ(image.pixelColor(cell.left(), cell.top()).rgb(), c.left_edge.rgb());
    }
}

// Row 0 has no image and row 1 has image 0. Both rows draw a single block in the text colour, so
// the first pixel of that colour marks where the text starts.
TEST_F(ReportListImageTest, TextStartsRightOfTheImage) {
    answer = [](CellInfo& cell) {
        cell.back_colour = i_back;
        cell.text_colour = Rgb(10, 5, 20);
        cell.text = "\u2588";
        if (cell.row == 1) cell.image = 0;
    };
    const QImage image = Render();
    for (int row : {0, 1}) {
        SCOPED_TRACE(row);
        const QRect cell = Cell(row, 0);
        int first = -1;
        for (int x = cell.left(); x <= cell.right() && first < 0; ++x)
            if (image.pixelColor(x, cell.center().y()).rgb() == QColor(10, 5, 20).rgb()) first = x;
        // With no image the text starts 2 pixels in. With an image it starts after a 1-pixel
        // margin, the 16-pixel image and a 2-pixel gap, which is 19 pixels in.
        EXPECT_EQ(first, row == 1 ? cell.left() + 1 + 16 + 2 : cell.left() + 2);
    }
}

// Only column 1 has an image. At 5 pixels into the cell the click lands inside the image's span;
// at 40 pixels it lands to the right of it.
TEST_F(ReportListImageTest, ClickReportsWhetherItHitTheImage) {
    answer = [](CellInfo& cell) {
        if (cell.column == 1) cell.image = 0;
    };
    struct Case {
        const char* name;
        int column;
        int x_in_cell;
        bool image_hit;
    };
    for (const Case& c : {Case{"on the image", 1, 5, true}, Case{"right of the image", 1, 40, false},
                          Case{"a cell without an image", 2, 5, false}}) {
        SCOPED_TRACE(c.name);
        // A new spy for each case, so the count covers only this click. The signal's arguments are
        // row, column and whether the click hit the image.
        QSignalSpy spy(list, &CReportListCtrl::CellClicked);
        const QRect cell = Cell(3, c.column);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          QPoint(cell.left() + c.x_in_cell, cell.center().y()));
        ASSERT_EQ(spy.count(), 1);
        EXPECT_EQ(spy[0][1].toInt(), c.column);
        EXPECT_EQ(spy[0][2].toBool(), c.image_hit);
    }
}
