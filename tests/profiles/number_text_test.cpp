/*
 * Tests the helpers that read numbers from box texts. IntegerOf and DecimalOf read a leading
 * number after whitespace, ignore what follows and give 0 when no number is there. TrimmedText
 * strips whitespace at both ends.
 */
#include <gtest/gtest.h>

#include <climits>
#include <clocale>

#include "profiles/number_text.h"

namespace {

TEST(NumberText, IntegerRule) {
    struct Case {
        const char* text;
        int value;
    };
    // A sign must touch its digits, reading stops at the decimal point, and out-of-range values
    // clamp to INT_MAX or INT_MIN.
    const Case cases[] = {
        {"384   kbps", 384},
        {"  -12x", -12},
        {"+7", 7},
        {"Original", 0},
        {"", 0},
        {"1920x1080", 1920},
        {"250%", 250},
        {"\t\n42", 42},
        {"- 5", 0},
        {"3.9", 3},
        {"99999999999999999999", INT_MAX},
        {"-99999999999999999999", INT_MIN},
        {"2147483647", INT_MAX},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IntegerOf(c.text), c.value) << '"' << c.text << '"';
}

TEST(NumberText, DecimalRule) {
    struct Case {
        const char* text;
        double value;
    };
    // An exponent without digits is dropped, leaving the mantissa. inf, nan, hex text and the
    // overflowing 1e999 all give 0.
    const Case cases[] = {
        {"29.97    fps", 29.97},
        {"128   kbps", 128},
        {" -1.5e2x", -150},
        {"2e", 2},
        {"2e+", 2},
        {".5", 0.5},
        {"5.", 5},
        {".", 0},
        {"e5", 0},
        {"", 0},
        {"inf", 0},
        {"nan", 0},
        {"0x10", 0},
        {"1e999", 0},
        {"+14.985", 14.985},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(DecimalOf(c.text), c.value) << '"' << c.text << '"';
}

TEST(NumberText, DecimalPointIgnoresTheProcessLocale) {
    // A desktop session may run with a locale whose decimal mark is a comma.
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    std::string saved = previous != nullptr ? previous : "C";
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr) std::setlocale(LC_NUMERIC, "C");
    EXPECT_DOUBLE_EQ(DecimalOf("23.976  fps"), 23.976);
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(NumberText, Trim) {
    EXPECT_EQ(TrimmedText(" \t 4:3 \r\n"), "4:3");
    EXPECT_EQ(TrimmedText("1500 kbps"), "1500 kbps");
    EXPECT_EQ(TrimmedText("   "), "");
}

} // namespace
