/*
 * Reads the text events of one subtitle stream through read_subtitle_stream and holds them within
 * the bounds it is given: number of cues, text bytes, characters, lines, tag and style sizes, and
 * cues shown at once. When nothing had to be changed, the source file and stream index are used as
 * they are. Otherwise load writes a temporary ASS copy of the held header and events, and that
 * copy becomes the file and stream drawn from. The object owns that copy and unlinks it when it is
 * destroyed, moved over or loaded again.
 */
#include "engine/picture/bounded_subtitles.h"

#include "engine/picture/subtitle_stream.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cinttypes>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <queue>
#include <sstream>
#include <string_view>
#include <utility>

namespace {

// An event that states no end lasts until the next one, and never longer than this.
constexpr int64_t open_cue_us = 10 * 1000000;

// Times are in microseconds; an end of INT64_MAX from the reader means the event states no end,
// and load closes it.
struct Cue {
    int64_t start_us = 0, end_us = 0;
    std::string layer;  // the Dialogue fields before the times
    std::string fields; // Style, Name, MarginL, MarginR, MarginV, Effect
    std::string text;
};

// What was cut, counted for the log.
struct Cuts {
    // Each count is the number of cues changed for that reason, plus one for the header's styles
    // under oversized; file_cut_at_us stays -1 unless reading was stopped early.
    int long_cues = 0, many_lines = 0, oversized = 0, crowded = 0;
    int64_t file_cut_at_us = -1;
    bool any() const { return long_cues || many_lines || oversized || crowded || file_cut_at_us >= 0; }
};

// The decoder's form of an event, "ReadOrder,Layer,Style,Name,MarginL,MarginR,MarginV,Effect,Text", as a cue.
bool parse_event(const char* ass, Cue* cue) {
    // A null event reads as empty, finds no comma and is refused.
    const std::string line = ass ? ass : "";
    size_t at = 0;
    std::vector<std::string> fields;
    // Exactly eight commas are taken; everything after the eighth is the text, commas included.
    // ReadOrder (fields[0]) is dropped. For example, "3,0,Default,,0,0,0,,Hi, there" gives layer
    // "0", fields "Default,,0,0,0," and text "Hi, there".
    for (int i = 0; i < 8; ++i) {
        const size_t comma = line.find(',', at);
        if (comma == std::string::npos) return false;
        fields.push_back(line.substr(at, comma - at));
        at = comma + 1;
    }
    cue->layer = fields[1];
    cue->fields =
        fields[2] + "," + fields[3] + "," + fields[4] + "," + fields[5] + "," + fields[6] + "," + fields[7];
    cue->text = line.substr(at);
    return true;
}

// The layout height the header states (PlayResY), or libass's default.
int layout_height(const std::string& header) {
    const size_t at = header.find("PlayResY:");
    // The 9 skips the key itself; a missing key, or a value that is not positive, gives 288.
    const int height = at == std::string::npos ? 0 : std::atoi(header.c_str() + at + 9);
    return height > 0 ? height : 288;
}

struct Caps {
    // font_size, border and blur are in layout pixels; scale is a percentage.
    double font_size, border, blur, scale;
};

// Each pixel cap is the layout height over its divisor; for example, a divisor of 4 at height 288
// would give 72. The blur cap is never below 2.
Caps caps_for(const TextSubtitleBounds& bounds, int height) {
    return {double(height) / bounds.font_size_divisor, double(height) / bounds.border_divisor,
            std::max(2.0, double(height) / bounds.blur_divisor), double(bounds.most_scale_percent)};
}

// The cap of override tag `name`, or a negative number for a tag that is not held.
double tag_cap(const std::string& name, const Caps& caps) {
    // Names are matched whole, so "fsp" (letter spacing) gets no cap even though it starts with
    // "fs".
    if (name == "fs") return caps.font_size;
    if (name == "bord" || name == "xbord" || name == "ybord" || name == "shad" || name == "xshad" ||
        name == "yshad")
        return caps.border;
    if (name == "blur" || name == "be") return caps.blur;
    if (name == "fscx" || name == "fscy") return caps.scale;
    return -1;
}

// Numbers are read and written in the C form whatever the process's locale (the window sets the person's,
// where a decimal comma would make "3,5" of a blur).
std::string number_text(double value) {
    char text[32];
    // to_chars ignores the locale; six significant digits are enough for any cap.
    const auto written = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 6);
    return std::string(text, written.ptr);
}

// The number at the start of `text` (an optional sign, then digits), its length in *length; 0 when none.
double read_number(std::string_view text, size_t* length) {
    // from_chars accepts '-' but not '+', so a leading '+' is stepped over here and counted in the
    // length.
    const size_t sign = !text.empty() && text[0] == '+' ? 1 : 0;
    double value = 0;
    const auto read = std::from_chars(text.data() + sign, text.data() + text.size(), value);
    *length = read.ec == std::errc() ? size_t(read.ptr - text.data()) : 0;
    return *length ? value : 0;
}

// Holds every size, border, blur and scale tag of `text`'s override blocks (animated ones too) to `caps`;
// true when one was changed.
bool hold_tags(std::string* text, const Caps& caps) {
    bool changed = false;
    std::string& s = *text;
    int depth = 0;
    // Backslashes outside braces (plain-text breaks such as \N) are passed over; a stray '}' never
    // drives the depth below zero. Tags inside \t(...) sit within the braces and are held too.
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '{') ++depth;
        if (s[i] == '}') depth = std::max(0, depth - 1);
        if (depth == 0 || s[i] != '\\') continue;
        size_t end = i + 1;
        while (end < s.size() && std::isalpha(static_cast<unsigned char>(s[end])))
            ++end;
        const double cap = tag_cap(s.substr(i + 1, end - i - 1), caps);
        if (cap < 0) continue;
        size_t length = 0;
        const double value = read_number(std::string_view(s).substr(end), &length);
        // A tag with no number after it, or with one within plus or minus the cap, is left alone.
        if (length == 0 || std::fabs(value) <= cap) continue;
        // The sign is kept, so a negative shadow stays negative. For example, "\blur50" with a
        // blur cap of 4 becomes "\blur4". The loop carries on from the same i over the shortened
        // string.
        s.replace(end, length, number_text(std::copysign(cap, value)));
        changed = true;
    }
    return changed;
}

// Cuts `text` after its `most_lines`-th line (\N and \n break lines); true when it did.
bool cut_lines(std::string* text, int most_lines) {
    // Counting starts at one line. Once a break would start line most_lines + 1, the text ends
    // just before it; with a limit of 2, "a\Nb\Nc" becomes "a\Nb". The ++i steps over the letter
    // of a counted break.
    int lines = 1;
    for (size_t i = 0; i + 1 < text->size(); ++i) {
        if ((*text)[i] != '\\' || ((*text)[i + 1] != 'N' && (*text)[i + 1] != 'n')) continue;
        if (++lines > most_lines) {
            text->resize(i);
            return true;
        }
        ++i;
    }
    return false;
}

} // namespace

std::string subtitle_clock_text(int64_t us) {
    // Negative times print as zero, and hours are not wrapped; 3725000000 us gives "01:02:05".
    const int64_t seconds = std::max<int64_t>(us, 0) / 1000000;
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", int(seconds / 3600), int(seconds / 60 % 60),
                  int(seconds % 60));
    return text;
}

bool cut_subtitle_text(std::string* text, size_t most) {
    if (text->size() <= most) return false;
    size_t end = most;
    // This backs off UTF-8 continuation bytes (10xxxxxx), so the cut never splits a character.
    while (end > 0 && (static_cast<unsigned char>((*text)[end]) & 0xC0) == 0x80)
        --end;
    const size_t open = text->rfind('{', end);
    // An override block opened at or before the cut and not closed before it is dropped whole, so
    // no half tag is left.
    if (open != std::string::npos && text->find('}', open) >= end) end = open;
    text->resize(end);
    return true;
}

namespace {

// Holds the Fontsize, Outline, Shadow, ScaleX and ScaleY of the header's styles to `caps`; true when one was
// changed.
bool hold_styles(std::string* header, const Caps& caps) {
    // Each section header that contains "Styles]" turns style handling on, and any other section
    // header turns it off. Every line is written back without its CR and ended with "\n".
    std::istringstream lines(*header);
    std::string line, held;
    std::vector<std::string> format;
    bool in_styles = false, changed = false;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && line[0] == '[') in_styles = line.find("Styles]") != std::string::npos;
        std::vector<std::string> fields;
        const size_t colon = line.find(':');
        if (in_styles && colon != std::string::npos) {
            std::string field;
            std::istringstream values(line.substr(colon + 1));
            while (std::getline(values, field, ','))
                fields.push_back(field);
        }
        if (in_styles && line.rfind("Format:", 0) == 0) {
            format.clear();
            for (std::string name : fields) {
                name.erase(0, name.find_first_not_of(' '));
                format.push_back(name);
            }
        } else if (in_styles && line.rfind("Style:", 0) == 0 && fields.size() == format.size()) {
            for (size_t i = 0; i < fields.size(); ++i) {
                const std::string& name = format[i];
                const double cap = name == "Fontsize"                      ? caps.font_size
                                   : name == "Outline" || name == "Shadow" ? caps.border
                                   : name == "ScaleX" || name == "ScaleY"  ? caps.scale
                                                                           : -1;
                size_t length = 0;
                const std::string_view field = std::string_view(fields[i]).substr(
                    std::min(fields[i].size(), fields[i].find_first_not_of(' ')));
                // A field over its cap is replaced by the cap itself, written as a positive
                // number.
                if (cap < 0 || std::fabs(read_number(field, &length)) <= cap) continue;
                fields[i] = number_text(cap);
                changed = true;
            }
            line = "Style:";
            for (size_t i = 0; i < fields.size(); ++i)
                line += (i ? "," : "") + fields[i];
        }
        held += line + "\n";
    }
    *header = held;
    return changed;
}

std::string ass_time(int64_t us) {
    // ASS times are H:MM:SS.cc, with the centiseconds truncated; 3725.678 s gives "1:02:05.67".
    const int64_t centiseconds = std::max<int64_t>(us, 0) / 10000;
    char text[32];
    std::snprintf(text, sizeof text, "%" PRId64 ":%02d:%02d.%02d", centiseconds / 360000,
                  int(centiseconds / 6000 % 60), int(centiseconds / 100 % 60), int(centiseconds % 100));
    return text;
}

// Leaves out each cue that would make more than `at_once` shown together; the number left out.
int thin_crowds(std::vector<Cue>* cues, int at_once) {
    // This needs cues sorted by start, which load does. A cue whose end equals the next start has
    // already left the screen, and left-out cues never take a place.
    std::priority_queue<int64_t, std::vector<int64_t>, std::greater<>> ends; // of the cues on screen
    std::vector<Cue> kept;
    int left_out = 0;
    for (Cue& cue : *cues) {
        while (!ends.empty() && ends.top() <= cue.start_us)
            ends.pop();
        if (int(ends.size()) >= at_once) {
            ++left_out;
            continue;
        }
        ends.push(cue.end_us);
        kept.push_back(std::move(cue));
    }
    *cues = std::move(kept);
    return left_out;
}

std::vector<std::string> warning_sentences(const Cuts& cuts, const TextSubtitleBounds& bounds) {
    std::vector<std::string> said;
    // One item uses the singular phrase; any other count is written as a number followed by the
    // plural.
    const auto count = [](int n, const char* one, const char* many) {
        return n == 1 ? std::string(one) : std::to_string(n) + " " + many;
    };
    if (cuts.many_lines)
        said.push_back(count(cuts.many_lines, "A subtitle", "subtitles") + " of more than " +
                       std::to_string(bounds.lines) + " lines: only the first " +
                       std::to_string(bounds.lines) + " are drawn");
    if (cuts.long_cues)
        said.push_back(count(cuts.long_cues, "A subtitle", "subtitles") + " longer than " +
                       std::to_string(bounds.characters) + " characters: cut there");
    if (cuts.oversized)
        said.push_back(count(cuts.oversized, "A subtitle or style", "subtitles or styles") +
                       " asking for a size, border or blur larger than a screen shows: drawn smaller");
    if (cuts.crowded)
        said.push_back(count(cuts.crowded, "A subtitle", "subtitles") + " left out: more than " +
                       std::to_string(bounds.at_once) + " would be on the screen at once");
    if (cuts.file_cut_at_us >= 0)
        said.push_back("The subtitles after " + subtitle_clock_text(cuts.file_cut_at_us) +
                       " are left out: the file holds more text than a film has");
    for (std::string& sentence : said)
        sentence = "Subtitles: " + sentence;
    return said;
}

} // namespace

BoundedTextSubtitles::~BoundedTextSubtitles() {
    remove_copy();
}

// The members start from their defaults, so the move assignment finds no copy to remove.
BoundedTextSubtitles::BoundedTextSubtitles(BoundedTextSubtitles&& other) noexcept {
    *this = std::move(other);
}

BoundedTextSubtitles& BoundedTextSubtitles::operator=(BoundedTextSubtitles&& other) noexcept {
    if (this == &other) return *this;
    remove_copy();
    m_file = std::move(other.m_file);
    m_stream_index = other.m_stream_index;
    // The exchange empties other's path, so only one object ever unlinks the copy.
    m_copy = std::exchange(other.m_copy, std::string());
    m_warnings = std::move(other.m_warnings);
    return *this;
}

void BoundedTextSubtitles::remove_copy() {
    if (!m_copy.empty()) unlink(m_copy.c_str());
    m_copy.clear();
}

bool BoundedTextSubtitles::load(const std::string& path, int stream_index, const TextSubtitleBounds& bounds,
                                std::string* error) {
    // Any earlier copy is removed first, and m_file is the source until a copy replaces it.
    remove_copy();
    m_warnings.clear();
    m_file = path;
    m_stream_index = stream_index;
    std::string header;
    std::vector<Cue> cues;
    Cuts cuts;
    size_t text_bytes = 0;
    // The reader stops when this returns false. The header is taken from the first decoder that
    // has one. Rects that are not ASS, or that do not parse, are skipped.
    const auto take = [&](const SubtitleEvent& event, const AVCodecContext& decoder) {
        if (header.empty() && decoder.subtitle_header)
            header.assign(reinterpret_cast<const char*>(decoder.subtitle_header),
                          size_t(decoder.subtitle_header_size));
        for (unsigned r = 0; r < event.subtitle.num_rects; ++r) {
            const AVSubtitleRect* rect = event.subtitle.rects[r];
            Cue cue;
            if (rect->type != SUBTITLE_ASS || !parse_event(rect->ass, &cue)) continue;
            // The event that would pass the cue count or byte limit stops reading, and its start
            // time is recorded; the cues taken before it are kept.
            if (cues.size() >= bounds.cues || text_bytes + cue.text.size() > bounds.text_bytes) {
                cuts.file_cut_at_us = event.start_us;
                return false;
            }
            text_bytes += cue.text.size();
            cue.start_us = event.start_us;
            cue.end_us = event.end_us;
            cues.push_back(std::move(cue));
        }
        return true;
    };
    if (!read_subtitle_stream(path, stream_index, take, error)) return false;

    // Stable, so cues with the same start keep their decoding order.
    std::stable_sort(cues.begin(), cues.end(),
                     [](const Cue& a, const Cue& b) { return a.start_us < b.start_us; });
    // A cue with no stated end lasts until the next cue starts, and at most 10 s. Starting at 5 s
    // with the next at 8 s, it ends at 8 s; with no next cue, it ends at 15 s.
    for (size_t i = 0; i < cues.size(); ++i)
        if (cues[i].end_us == INT64_MAX)
            cues[i].end_us = std::min(cues[i].start_us + open_cue_us,
                                      i + 1 < cues.size() ? cues[i + 1].start_us : INT64_MAX);
    const Caps caps = caps_for(bounds, layout_height(header));
    // Characters are cut before lines and lines before tags, so the line and tag checks only see
    // text that is kept. Each cue adds at most one to each count.
    for (Cue& cue : cues) {
        if (cut_subtitle_text(&cue.text, bounds.characters)) ++cuts.long_cues;
        if (cut_lines(&cue.text, bounds.lines)) ++cuts.many_lines;
        if (hold_tags(&cue.text, caps)) ++cuts.oversized;
    }
    if (hold_styles(&header, caps)) ++cuts.oversized;
    cuts.crowded = thin_crowds(&cues, bounds.at_once);
    // With nothing cut, no copy is made and there are no warnings.
    if (!cuts.any()) return true;

    // The copy is written whole before it is named, so that a half-written one is never drawn from.
    std::string name = (std::filesystem::temp_directory_path() / "quillon-subtitles-XXXXXX.ass").string();
    // mkstemps creates the file with a unique name, keeping the 4-byte ".ass" suffix. It is named
    // in m_copy at once, so every failure after this removes it.
    const int descriptor = mkstemps(name.data(), 4);
    if (descriptor < 0) {
        if (error) *error = "no room for the subtitles held to a screen's size";
        return false;
    }
    close(descriptor);
    m_copy = name;
    std::ofstream copy(name, std::ios::binary | std::ios::trunc);
    // A header with no [Events] gets the section and a Format line in the field order of the
    // Dialogue lines below.
    if (header.find("[Events]") == std::string::npos)
        header +=
            "\n[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n";
    copy << header;
    for (const Cue& cue : cues)
        copy << "Dialogue: " << cue.layer << "," << ass_time(cue.start_us) << "," << ass_time(cue.end_us)
             << "," << cue.fields << "," << cue.text << "\n";
    copy.close();
    // The state is checked after close, so a failed write or a failed close both discard the copy.
    if (!copy) {
        remove_copy();
        if (error) *error = "the subtitles held to a screen's size cannot be written";
        return false;
    }
    m_file = m_copy;
    // The copy holds a single subtitle stream, so index 0 is the one to read.
    m_stream_index = 0;
    m_warnings = warning_sentences(cuts, bounds);
    return true;
}
