/*
 * Unpacks a real colour's three low bytes as red, green, blue.
 */
#include "shell/qt_colour.h"

QColor ToQColor(Colour colour, const QColor& fallback) {
    if (!IsRealColour(colour)) return fallback;
    return QColor(int((colour >> 16) & 0xFF), int((colour >> 8) & 0xFF), int(colour & 0xFF));
}
