/*
 * Reads the leading number of a text by hand and ignores whatever follows it, using the same blank
 * set as TrimmedText. DecimalOf hands only the checked characters to std::from_chars, which does
 * not depend on the locale.
 */
#include "profiles/number_text.h"

#include <charconv>
#include <climits>
#include <cstddef>

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

std::size_t SkipBlanks(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    return i;
}

std::size_t SkipDigits(std::string_view text, std::size_t i) {
    while (i < text.size() && IsDigit(text[i]))
        ++i;
    return i;
}

} // namespace

int IntegerOf(std::string_view text) {
    std::size_t i = SkipBlanks(text);
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i) {
        value = value * 10 + (text[i] - '0');
        // Capping at INT_MAX + 1 stops long long overflow on long digit runs, yet lets
        // "-2147483648" reach INT_MIN exactly. The positive cap then becomes INT_MAX.
        if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative) value = -value;
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

double DecimalOf(std::string_view text) {
    std::size_t start = SkipBlanks(text);
    std::size_t i = start;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t digits_start = i;
    i = SkipDigits(text, i);
    std::size_t whole_digits = i - digits_start;
    std::size_t fraction_digits = 0;
    if (i < text.size() && text[i] == '.') {
        std::size_t fraction_start = i + 1;
        std::size_t fraction_end = SkipDigits(text, fraction_start);
        fraction_digits = fraction_end - fraction_start;
        // A fraction needs digits on at least one side: ".5" is read, while a lone "." leaves i
        // before it and gives 0.
        if (whole_digits + fraction_digits > 0) i = fraction_end;
    }
    if (whole_digits + fraction_digits == 0) return 0;
    // An exponent counts only when digits follow the 'e' and its optional sign.
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
        std::size_t end = SkipDigits(text, j);
        // "1e" or "1e+" keeps the number "1" and drops the 'e'.
        if (end > j) i = end;
    }
    std::string_view number = text.substr(start, i - start);
    bool negative = false;
    // std::from_chars accepts no leading '+', so the sign is stripped here and applied afterwards.
    // front() is safe because at least one digit was found.
    if (number.front() == '+' || number.front() == '-') {
        negative = number.front() == '-';
        number.remove_prefix(1);
    }
    double value = 0;
    auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    // An out-of-range value such as "1e999" reports an error and gives 0.
    if (error != std::errc() || end != number.data() + number.size()) return 0;
    return negative ? -value : value;
}

std::string TrimmedText(std::string_view text) {
    std::size_t first = SkipBlanks(text);
    std::size_t last = text.size();
    // An all-blank text gives an empty string.
    while (last > first && IsBlank(text[last - 1]))
        --last;
    return std::string(text.substr(first, last - first));
}
