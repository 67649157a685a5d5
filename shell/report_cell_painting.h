// How one cell of the report list looks: the colour rules for the owner's answer, the cell's rectangles,
// and the painting of its check box, progress bar and text. Pure functions of the answer and the list's
// state, so the delegate only gathers them and the rules can be read in one place.
#pragma once

#include "jobs/task/cell_info.h"

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QRect>
#include <QString>

#include <optional>

class QPainter;
class QStyle;
class QWidget;

// The list's state and look for one cell, besides the owner's answer.
struct ReportCellContext {
    QRect bounds;                            // the cell in the painter's coordinates
    Qt::Alignment alignment = Qt::AlignLeft; // the column header's horizontal alignment
    bool list_has_focus = false;
    bool full_row_select = false;
    bool check_box = false; // a check box at the cell's left (column 0 only), ticked by CellInfo::checked
    QPalette palette;       // where the colour_default fields take their colours from
    QFont font;
    const QStyle* style = nullptr; // draws the check box
    const QWidget* widget = nullptr;
};

// The colour of the text: the selected text colour when the cell counts as selected (selected and
// `ignore_selection` clear) or `force_selected` is set, else the hot text colour on the hot row, else the
// normal text colour. nullopt for colour_none: no text is drawn.
std::optional<QColor> CellTextColour(const CellInfo& cell, const ReportCellContext& context,
                                     bool ignore_selection, bool force_selected);

// The background: the normal one when `ignore_selection` is set or the cell is not selected, else the
// selected background for the focus state (defaulting to hot-light on the hot row, else highlight with the
// focus and button face without). nullopt for colour_none: nothing is filled.
std::optional<QColor> CellBackColour(const CellInfo& cell, const ReportCellContext& context,
                                     bool ignore_selection);

// Whether the background fill ignores the selection: the owner's no-selection look with full-row selection;
// always without it, where only the text of the first column shows the selection.
bool PlainBackground(const CellInfo& cell, const ReportCellContext& context);

struct ReportCellRects {
    QRect check_box;      // empty unless the context asks for a check box
    QRect image;          // empty unless the cell names an image of its image list and has room
    QRect label;          // the cell right of the check box and the image
    QRect progress;       // the bar with its edge
    QRect progress_inner; // inside the edge (2 pixels in on each side when there is an edge)
    QRect progress_fill;  // the filled left part of the inner rectangle; empty at position 0 or below
};
ReportCellRects CellRects(const CellInfo& cell, const ReportCellContext& context);

// The text as one line fits into `width` pixels: line breaks become blanks, an overlong text ends with an
// ellipsis. '&' stays a plain character.
QString CellDisplayText(const std::string& text, const QFont& font, int width);

// The image list a cell names (CellInfo::image_list points at a ReportImageList); nullptr for none.
const class ReportImageList* CellImageList(const CellInfo& cell);

// Paints the whole cell: check box, image, progress bar and text as the answer and the context say. Nothing
// outside `context.bounds` is touched; areas whose colour is colour_none are left as they were.
void PaintReportCell(QPainter& painter, const CellInfo& cell, const ReportCellContext& context);
