// Text subtitles held to what a screen can show, so that a hostile file can neither stall a conversion nor
// eat the memory: libass draws every line, border and blur it is asked for, and a cue of ten thousand lines,
// fifty animated cues with huge blurs at once, or a subtitle file of 50 MB cost it minutes and gigabytes. A
// file within the bounds is drawn as it is (with its attached fonts); one beyond them is drawn from a copy
// held to them, and the log says what was cut.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// What drawn text subtitles are held to; sizes count against the height the subtitles are laid out for.
struct TextSubtitleBounds {
    int lines = 12;               // lines of one cue
    size_t characters = 2000;     // bytes of one cue's text
    int at_once = 8;              // cues on the screen at one moment
    size_t cues = 20000;          // cues of a file (a three-hour film has about 3,000)
    size_t text_bytes = 4u << 20; // text of a file
    int font_size_divisor = 6;    // a font at most a sixth of the height
    int border_divisor = 48;      // borders and shadows at most 1/48 of it
    int blur_divisor = 120;       // blur at most 1/120 of it
    int most_scale_percent = 200; // \fscx, \fscy, ScaleX, ScaleY
};

// `us` as "HH:MM:SS", the way the log names a subtitle's moment.
std::string subtitle_clock_text(int64_t us);

// Cuts an event's text to at most `most` bytes, at a character's start and outside an override block; true
// when it had to.
bool cut_subtitle_text(std::string* text, size_t most);

class BoundedTextSubtitles {
  public:
    BoundedTextSubtitles() = default;
    ~BoundedTextSubtitles();
    // The copy has one owner: a move hands it over.
    BoundedTextSubtitles(BoundedTextSubtitles&& other) noexcept;
    BoundedTextSubtitles& operator=(BoundedTextSubtitles&& other) noexcept;

    // Reads text subtitle stream `stream_index` of `path` and holds it to `bounds`: within them, file() is
    // `path`; beyond them, a copy held to them is written to a temporary ASS file (removed with this
    // object) and warnings() say what was cut. False with a reason in *error when the stream cannot be
    // read or the copy cannot be written.
    bool load(const std::string& path, int stream_index, const TextSubtitleBounds& bounds,
              std::string* error);

    // The file and stream the subtitles are drawn from.
    const std::string& file() const { return m_file; }
    int stream_index() const { return m_stream_index; }
    // What was cut, in sentences for the log; empty when the file is drawn as it is.
    const std::vector<std::string>& warnings() const { return m_warnings; }

  private:
    void remove_copy();

    std::string m_file;
    int m_stream_index = -1;
    std::string m_copy; // the temporary file, when one was written
    std::vector<std::string> m_warnings;
};
