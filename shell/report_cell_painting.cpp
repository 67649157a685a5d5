/*
 * Turns one cell's answer and the list's context into pixels. CellRects lays out the check box,
 * image, label and progress bar from left to right. The colour helpers resolve each owner colour
 * against the palette, and colour_none yields nothing to draw. PaintReportCell fills and draws in
 * that layout, clipped to the cell and inside one painter save and restore. The delegate calls
 * CellRects and CellDisplayText too, for its tooltips.
 */
#include "shell/report_cell_painting.h"

#include "shell/qt_colour.h"
#include "shell/report_image_list.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionViewItem>

#include <algorithm>

namespace {

// The bar's edge is a pair of one-pixel rings, each raised or sunken; the owner names the pair with these
// bits.
constexpr int edge_raised_outer = 1;
// DrawEdge reads one bit pair per ring: the outer ring from these two bits, the inner ring from
// the next two.
constexpr int edge_sunken_outer = 2;
constexpr int edge_raised_inner = 4;
constexpr int edge_sunken_inner = 8;

// Space around the check box, on either side.
constexpr int check_box_margin = 2;

// colour_none becomes nullopt, and callers then skip the fill or the text. Any other colour goes
// to ToQColor, with `system` as the palette default it may stand for.
std::optional<QColor> Resolve(Colour colour, const QColor& system) {
    if (colour == colour_none) return std::nullopt;
    return ToQColor(colour, system);
}

// One ring of the edge: `top_left` on the top and left lines, `bottom_right` on the others.
void DrawRing(QPainter& painter, const QRect& rect, const QColor& top_left, const QColor& bottom_right) {
    // QRect's right() and bottom() are the last pixels inside, so the four one-pixel lines lie on
    // the rectangle's own border.
    if (rect.width() <= 0 || rect.height() <= 0) return;
    painter.fillRect(QRect(rect.left(), rect.top(), rect.width(), 1), top_left);
    painter.fillRect(QRect(rect.left(), rect.top(), 1, rect.height()), top_left);
    painter.fillRect(QRect(rect.left(), rect.bottom(), rect.width(), 1), bottom_right);
    painter.fillRect(QRect(rect.right(), rect.top(), 1, rect.height()), bottom_right);
}

void DrawEdge(QPainter& painter, const QRect& rect, int edge, const QPalette& palette) {
    const QColor light = palette.color(QPalette::Light);
    const QColor midlight = palette.color(QPalette::Midlight);
    const QColor dark = palette.color(QPalette::Dark);
    const QColor shadow = palette.color(QPalette::Shadow);
    // When both bits of a ring are set, sunken wins. A sunken ring puts the darker colour on the
    // top and left lines, a raised ring the lighter one.
    if (edge & edge_sunken_outer)
        DrawRing(painter, rect, dark, light);
    else if (edge & edge_raised_outer)
        DrawRing(painter, rect, midlight, shadow);
    // The inner ring sits one pixel inside the outer ring, so the two rings together take 2 pixels
    // on each side. That is the inset CellRects gives progress_inner.
    const QRect inner = rect.adjusted(1, 1, -1, -1);
    if (edge & edge_sunken_inner)
        DrawRing(painter, inner, shadow, midlight);
    else if (edge & edge_raised_inner)
        DrawRing(painter, inner, light, dark);
}

void FillIfColour(QPainter& painter, const QRect& rect, const std::optional<QColor>& colour) {
    // Skips colour_none and empty or inverted rectangles.
    if (colour && rect.isValid()) painter.fillRect(rect, *colour);
}

// The text in `rect` with the column's alignment, vertically centred, clipped to `clip` when it is given.
void DrawCellText(QPainter& painter, const QRect& rect, const QString& text, Qt::Alignment alignment,
                  const QColor& colour, const QRect* clip = nullptr) {
    // Save and restore keep this clip and pen from reaching later drawing. IntersectClip keeps the
    // cell's own clip in force.
    painter.save();
    if (clip) painter.setClipRect(*clip, Qt::IntersectClip);
    painter.setPen(colour);
    painter.drawText(rect, int(alignment | Qt::AlignVCenter | Qt::TextSingleLine), text);
    painter.restore();
}

// How much of the selection colour a selected cell's image takes, by the owner's blend style: 2 a quarter,
// any other non-zero style half.
double BlendShare(int style) {
    // Callers pass only a non-zero style, so 0 never reaches this.
    return style == 2 ? 0.25 : 0.5;
}

// `image` with `colour` laid over its opaque pixels at `share`.
QImage Blended(const QImage& image, const QColor& colour, double share) {
    QImage blended = image;
    QPainter painter(&blended);
    // SourceAtop paints only where the image already has alpha, so its transparent pixels stay
    // transparent.
    painter.setCompositionMode(QPainter::CompositionMode_SourceAtop);
    painter.setOpacity(share);
    // QPainter works in logical coordinates scaled by the image's pixel ratio, so the logical size
    // covers every pixel.
    painter.fillRect(QRectF(QPointF(0, 0), blended.deviceIndependentSize()), colour);
    return blended;
}

void DrawCheckBox(QPainter& painter, const QRect& rect, const ReportCellContext& context, bool checked) {
    // Without a style nothing is drawn. CellRects also leaves the box empty then.
    if (!context.style) return;
    QStyleOptionViewItem option;
    option.rect = rect;
    option.palette = context.palette;
    option.state = QStyle::State_Enabled | (checked ? QStyle::State_On : QStyle::State_Off);
    option.features = QStyleOptionViewItem::HasCheckIndicator;
    context.style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &option, &painter, context.widget);
}

} // namespace

std::optional<QColor> CellTextColour(const CellInfo& cell, const ReportCellContext& context,
                                     bool ignore_selection, bool force_selected) {
    const QPalette& palette = context.palette;
    // A cell counts as selected when it is selected and the caller does not ignore it, or when
    // forced. Its default is the highlighted text colour with focus and the plain text colour
    // without.
    if ((cell.selected && !ignore_selection) || force_selected) {
        const QColor system =
            palette.color(context.list_has_focus ? QPalette::HighlightedText : QPalette::Text);
        return Resolve(cell.selected_text_colour, system);
    }
    // On the hot row the palette's link colour is the default.
    if (cell.hot) return Resolve(cell.hot_text_colour, palette.color(QPalette::Link));
    return Resolve(cell.text_colour, palette.color(QPalette::Text));
}

std::optional<QColor> CellBackColour(const CellInfo& cell, const ReportCellContext& context,
                                     bool ignore_selection) {
    const QPalette& palette = context.palette;
    // Each selected cell picks the owner's colour for the focus state. Its default is the link
    // colour on the hot row, else highlight with focus and button face without.
    if (ignore_selection || !cell.selected) return Resolve(cell.back_colour, palette.color(QPalette::Base));
    const Colour chosen =
        context.list_has_focus ? cell.selected_back_colour : cell.selected_back_nofocus_colour;
    QColor system;
    if (cell.hot)
        system = palette.color(QPalette::Link);
    else
        system = palette.color(context.list_has_focus ? QPalette::Highlight : QPalette::Button);
    return Resolve(chosen, system);
}

const ReportImageList* CellImageList(const CellInfo& cell) {
    // image_list must point at a ReportImageList for this cast to be valid.
    return static_cast<const ReportImageList*>(cell.image_list);
}

bool PlainBackground(const CellInfo& cell, const ReportCellContext& context) {
    // Without full-row selection the fill always ignores the selection, and the text's own
    // background shows it instead.
    return context.full_row_select ? cell.no_selection_look != 0 : true;
}

// Each part takes room from the left of the label in turn: check box, then image, then the
// progress bar laid over what remains.
ReportCellRects CellRects(const CellInfo& cell, const ReportCellContext& context) {
    ReportCellRects rects;
    rects.label = context.bounds;
    if (context.check_box && context.style) {
        const int width = context.style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, context.widget);
        const int height = context.style->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, context.widget);
        // Example: a 13-pixel indicator with 2-pixel margins gives area 17, a box 13 wide at left
        // + 2, and a label from left + 17. In a cell 10 wide, the area is 10 and the box is 6
        // wide.
        const int area = std::min(width + 2 * check_box_margin, context.bounds.width());
        const QRect bounds = context.bounds;
        rects.check_box =
            QRect(bounds.left() + check_box_margin, bounds.top() + (bounds.height() - height) / 2,
                  std::max(0, area - 2 * check_box_margin), height);
        rects.label.setLeft(bounds.left() + area);
    }
    const ReportImageList* images = CellImageList(cell);
    const QRect area = rects.label;
    // An image needs a real index, a list, an image at that index and a label with some width
    // left.
    if (cell.image != -1 && images && images->At(cell.image) && area.width() > 0) {
        const QSize size = images->ImageSize();
        const int width = std::min(size.width(), area.width());
        // A cell at most a pixel lower than the image shows it whole, overlapping the edge.
        const int height = area.height() < size.height() - 1 ? area.height() : size.height();
        // Example: a label from 0 and 40 wide with a 16-wide centred image gives 20 - 8 + 1 = 13.
        // Centring uses the full image width even when the width above was cut.
        const int x =
            (cell.image_centred ? area.left() + area.width() / 2 - size.width() / 2 : area.left()) + 1;
        // The image is centred vertically, but never starts above the label's top.
        const int y = std::max(area.top() + area.height() / 2 - height / 2, area.top());
        rects.image = QRect(x, y, width, height);
        // The label starts at the pixel after the image. The 1-pixel gap before the image stays
        // part of the image's area.
        rects.label.setLeft(rects.image.right() + 1);
    }
    if (cell.progress_max > 0) {
        // The bar sits 1 pixel in at the left, top and bottom, and 2 at the right.
        rects.progress = rects.label.adjusted(1, 1, -2, -1);
        rects.progress_inner =
            cell.progress_edge != 0 ? rects.progress.adjusted(2, 2, -2, -2) : rects.progress;
        if (cell.progress_pos > 0 && rects.progress_inner.width() > 0) {
            const int inner_width = rects.progress_inner.width();
            // A position at or past the maximum fills the whole bar. Otherwise the fill is
            // proportional, computed in 64 bits so that width times position cannot overflow.
            // Example: inner 100, position 3, maximum 8 gives 300 / 8 = 37. A position of 0 or
            // below leaves the fill as an empty rectangle.
            const int filled = cell.progress_pos >= cell.progress_max
                                   ? inner_width
                                   : int(int64_t(inner_width) * cell.progress_pos / cell.progress_max);
            rects.progress_fill =
                QRect(rects.progress_inner.topLeft(), QSize(filled, rects.progress_inner.height()));
        }
    }
    return rects;
}

QString CellDisplayText(const std::string& text, const QFont& font, int width) {
    QString line = QString::fromStdString(text);
    for (QChar& c : line)
        if (c == u'\n' || c == u'\r' || c == u'\t') c = u' ';
    // A negative width is treated as 0.
    return QFontMetrics(font).elidedText(line, Qt::ElideRight, std::max(0, width));
}

void PaintReportCell(QPainter& painter, const CellInfo& cell, const ReportCellContext& context) {
    // An invalid cell rectangle draws nothing and leaves the painter's state untouched.
    if (!context.bounds.isValid()) return;
    // Both return paths below restore this state.
    painter.save();
    painter.setClipRect(context.bounds, Qt::IntersectClip);
    painter.setFont(context.font);

    const ReportCellRects rects = CellRects(cell, context);
    const bool plain = PlainBackground(cell, context);
    // `plain` decides whether the main fill shows the selection.
    const std::optional<QColor> background = CellBackColour(cell, context, plain);

    // Where the check box's area ends and the image's (or the label's) begins.
    int after_check_box = context.bounds.left();
    if (!rects.check_box.isNull()) {
        // This equals the label start CellRects gives, bounds.left() + area. Example: left + 2 +
        // 13 + 2 = left + 17.
        after_check_box = rects.check_box.right() + 1 + check_box_margin;
        FillIfColour(painter,
                     QRect(context.bounds.topLeft(), QPoint(after_check_box - 1, context.bounds.bottom())),
                     background);
        DrawCheckBox(painter, rects.check_box, context, cell.checked != 0);
    }

    if (!rects.image.isNull()) {
        // An image_plain cell never paints selection behind its image. Otherwise no_selection_look
        // decides. The fill runs from the check box area to the image's right edge, which covers
        // the 1-pixel gap.
        const bool ignore = cell.image_plain ? true : cell.no_selection_look != 0;
        FillIfColour(painter,
                     QRect(QPoint(after_check_box, context.bounds.top()),
                           QPoint(rects.image.right(), context.bounds.bottom())),
                     CellBackColour(cell, context, ignore));
        // A non-empty image rectangle exists only when CellRects found this image, so At() does
        // not return nullptr here.
        const QImage& image = *CellImageList(cell)->At(cell.image);
        const std::optional<QColor> selection = CellBackColour(cell, context, false);
        // Blending needs a selected cell without the no-selection look, a non-zero blend style,
        // and a selection colour other than colour_none.
        const bool blend =
            cell.selected && cell.no_selection_look == 0 && cell.image_blend_style != 0 && selection;
        const qreal ratio = image.devicePixelRatio();
        // The source is in device pixels: the shown logical size times the image's ratio. A cut
        // image therefore shows its top-left part unscaled. Example: ratio 2 and a 14 x 16
        // rectangle give a 28 x 32 source.
        const QRectF source(0, 0, rects.image.width() * ratio, rects.image.height() * ratio);
        painter.drawImage(QRectF(rects.image),
                          blend ? Blended(image, *selection, BlendShare(cell.image_blend_style)) : image,
                          source);
    }

    if (cell.progress_max > 0) {
        // Around the bar the cell shows its own background; inside, the bar's empty part never shows
        // selection.
        if (background) {
            // Only the label outside the bar gets the cell background. The bar's own area is
            // filled below.
            QRegion outside(rects.label);
            outside -= QRegion(rects.progress);
            for (const QRect& part : outside)
                painter.fillRect(part, *background);
        }
        if (cell.progress_edge != 0) DrawEdge(painter, rects.progress, cell.progress_edge, context.palette);
        // The bar's inside takes the cell's unselected background, so a selected row shows no
        // selection colour there.
        FillIfColour(painter, rects.progress_inner, CellBackColour(cell, context, true));
        if (!rects.progress_fill.isEmpty())
            FillIfColour(painter, rects.progress_fill,
                         Resolve(cell.progress_colour, context.palette.color(QPalette::Highlight)));

        if (!cell.text.empty()) {
            const QRect& inner = rects.progress_inner;
            const QString text = CellDisplayText(cell.text, context.font, inner.width());
            // `rest` is the unfilled part of the bar, to the right of the fill.
            const QRect rest(QPoint(inner.left() + rects.progress_fill.width(), inner.top()),
                             inner.bottomRight());
            // The same text is drawn twice at the same spot, each time clipped to one part of the
            // bar. A letter crossing the fill's edge therefore changes colour exactly at the edge.
            if (!rects.progress_fill.isEmpty()) {
                if (auto colour =
                        Resolve(cell.progress_text_colour, context.palette.color(QPalette::HighlightedText)))
                    DrawCellText(painter, inner, text, context.alignment, *colour, &rects.progress_fill);
            }
            if (rest.isValid()) {
                if (auto colour = CellTextColour(cell, context, true, false))
                    DrawCellText(painter, inner, text, context.alignment, *colour, &rest);
            }
        }
        // The early return needs its own restore, matching the save above.
        painter.restore();
        return;
    }

    FillIfColour(painter, rects.label, background);
    if (!cell.text.empty()) {
        // The 2-pixel indent is the same one the delegate subtracts when it checks for a cut text.
        const QRect text_rect = rects.label.adjusted(2, 0, 0, 0);
        const QString text = CellDisplayText(cell.text, context.font, text_rect.width());
        const bool ignore = cell.no_selection_look != 0;
        // The text carries its own background: without full-row selection it is what shows the selection.
        const QRect drawn =
            QFontMetrics(context.font)
                .boundingRect(text_rect, int(context.alignment | Qt::AlignVCenter | Qt::TextSingleLine), text)
                .intersected(text_rect);
        FillIfColour(painter, drawn, CellBackColour(cell, context, ignore));
        // nullopt, for colour_none, draws no text.
        if (auto colour = CellTextColour(cell, context, ignore, false))
            DrawCellText(painter, text_rect, text, context.alignment, *colour);
    }
    painter.restore();
}
