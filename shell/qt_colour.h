// The cell record's colours as Qt colours.
#pragma once

#include "jobs/task/cell_info.h"

#include <QColor>

// The colour a cell field names; `fallback` stands for colour_default and colour_none alike, so callers that
// must tell "nothing is filled" apart check for colour_none first.
QColor ToQColor(Colour colour, const QColor& fallback);

// Whether a field names a colour of its own rather than one of the two reserved values.
inline bool IsRealColour(Colour colour) {
    return (colour & 0xFF000000) == 0;
}
