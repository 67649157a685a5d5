// The number and blank rules the profile and choice-list texts are read with.
#pragma once

#include <string>
#include <string_view>

// Optional leading blanks, an optional sign, then the leading decimal digits; no digits give 0. Values beyond
// the int range are held at its ends.
int IntegerOf(std::string_view text);

// As IntegerOf for a decimal number with an optional fraction and exponent ("29.97    fps" gives 29.97). The
// decimal point is always '.', whatever the process locale; a value out of the double range gives 0.
double DecimalOf(std::string_view text);

// text without the blanks (space, tab, CR, LF, vertical tab, form feed) at both ends.
std::string TrimmedText(std::string_view text);
