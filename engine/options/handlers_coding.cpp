// Video coding options: quantiser, rate control, pass, matrices, codec tags.
#include "engine/options/option_handlers.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// The quantiser is stored before its range is checked, so a value outside (0, 255] still reaches
// the settings; only a warning is printed and setup_errors stays as it was.
void opt_qscale(const char* text) {
    const float q = float(std::strtod(text, nullptr));
    engine.settings.qscale = q;
    if (q <= 0 || q > 255) std::fprintf(stderr, "qscale must be > 0.0 and <= 255\n");
}

// atoi gives 0 for text that is no number, which falls under the range warning; the value is
// stored all the same.
void opt_qdiff(const char* text) {
    const int q = std::atoi(text);
    engine.settings.qdiff = q;
    if (q < 1 || q > 31) std::fprintf(stderr, "qdiff must be >= 1 and <= 31\n");
}

void opt_rc_eq(const char* text) {
    engine.settings.rc_eq = text;
}

void opt_rc_override(const char* text) {
    engine.settings.rc_override = std::string(text);
}

void opt_me_threshold(const char* text) {
    engine.settings.me_threshold = std::atoi(text);
}

void opt_strict(const char* text) {
    engine.settings.strict = std::atoi(text);
}

void opt_top(const char* text) {
    engine.settings.top = std::atoi(text);
}

// Any number other than 1 or 2 leaves the earlier pass setting unchanged.
void opt_pass(const char* text) {
    const int pass = std::atoi(text);
    if (pass != 1 && pass != 2) {
        std::fprintf(stderr, "pass number can be only 1 or 2\n");
        return;
    }
    engine.settings.pass = pass;
}

// strchr walks from comma to comma and atoi reads each coefficient, so text after the 64th value
// is ignored. With eleven values, strchr fails at i = 11 and the message names coefficient 10, the
// last one read.
void parse_matrix(QuantMatrix& matrix, const char* text) {
    const char* p = text;
    matrix[0] = uint16_t(std::atoi(p));
    for (int i = 1; i < 64; ++i) {
        p = std::strchr(p, ',');
        if (!p) {
            std::fprintf(stderr, "Syntax error in matrix \"%s\" at coeff %d\n", text, i - 1);
            ++engine.setup_errors;
            return;
        }
        ++p;
        matrix[i] = uint16_t(std::atoi(p));
    }
}

void opt_intra_matrix(const char* text) {
    // emplace replaces any matrix given earlier, and fill(0) makes the coefficients that a short
    // list leaves unread zero.
    engine.settings.intra_matrix.emplace();
    engine.settings.intra_matrix->fill(0);
    parse_matrix(*engine.settings.intra_matrix, text);
}

void opt_inter_matrix(const char* text) {
    engine.settings.inter_matrix.emplace();
    engine.settings.inter_matrix->fill(0);
    parse_matrix(*engine.settings.inter_matrix, text);
}

// A text that strtol reads completely, such as "0x10", gives 16. Anything else, such as "abcd", is
// packed with 'a' in the lowest byte and 'd' in the highest.
int parse_codec_tag(const char* text) {
    char* end = nullptr;
    const long tag = std::strtol(text, &end, 0);
    if (*text && *end == '\0') return int(tag);
    // Four characters packed little-endian, first character lowest; past the end of the text they count 0.
    signed char c[4] = {0, 0, 0, 0};
    for (int i = 0; i < 4 && text[i]; ++i)
        c[i] = static_cast<signed char>(text[i]);
    const int64_t packed = ((int64_t(c[3]) * 256 + c[2]) * 256 + c[1]) * 256 + c[0];
    return int(uint32_t(packed));
}

void opt_vtag(const char* text) {
    engine.settings.vtag = parse_codec_tag(text);
}

void opt_atag(const char* text) {
    engine.settings.atag = parse_codec_tag(text);
}
