// Picture subtitles (DVD, DVB, PGS) burned into the picture: every event of one subtitle stream is decoded
// once when the layer is loaded, and the events shown at a moment are blended into a picture scaled from
// the subtitles' own canvas to the picture's size. Used by the picture path, so the preview shows them too.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
}

class SubtitlePictures {
  public:
    // Reads and decodes stream `stream_index` of `path`. `canvas_width` x `canvas_height` is the size the
    // subtitles are placed on when their stream states none (the source picture's). False with a reason
    // in *error when the file or its stream cannot be read; damaged packets are skipped.
    bool load(const std::string& path, int stream_index, int canvas_width, int canvas_height,
              std::string* error);
    // Blends the events shown at `time_us` (on the subtitle file's clock) into `picture` (writable; 8-bit
    // YUV 4:2:0 or packed 32-bit RGB, other formats are left as they are).
    void draw(AVFrame* picture, int64_t time_us) const;
    size_t event_count() const { return m_events.size(); }

  private:
    struct Bitmap {
        int x = 0, y = 0, width = 0, height = 0;
        std::vector<uint32_t> argb; // one 0xAARRGGBB per pixel, row after row
        std::vector<uint32_t> ayuv; // the same as 0xAAYYUUVV (8-bit BT.601, video range), for YUV pictures
    };
    // Cuts `bitmap` down to its pixels that show and works out their YUV; false when none shows.
    static bool trim_to_visible(Bitmap* bitmap);
    struct Event {
        int64_t start_us = 0, end_us = 0;
        std::vector<Bitmap> bitmaps;
    };
    std::vector<Event> m_events; // in start order
    int m_canvas_width = 0, m_canvas_height = 0;
};
