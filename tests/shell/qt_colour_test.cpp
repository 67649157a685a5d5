/*
 * Checks that ToQColor keeps a real RGB value as it is, and that colour_default and colour_none
 * give back the fallback colour.
 */
#include "shell/qt_colour.h"

#include <gtest/gtest.h>

TEST(QtColour, RealColoursConvertAndReservedOnesFallBack) {
    EXPECT_EQ(ToQColor(Rgb(0x12, 0x34, 0x56), Qt::black), QColor(0x12, 0x34, 0x56));
    EXPECT_EQ(ToQColor(Rgb(0, 0, 0), Qt::white), QColor(Qt::black));
    EXPECT_EQ(ToQColor(colour_default, Qt::red), QColor(Qt::red));
    EXPECT_EQ(ToQColor(colour_none, Qt::green), QColor(Qt::green));
}
