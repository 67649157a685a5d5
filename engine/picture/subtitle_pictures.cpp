#include "engine/picture/subtitle_pictures.h"
#include "engine/picture/subtitle_stream.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <climits>

namespace {

// Bounds that keep a hostile stream from eating the memory: a subtitle picture larger than a 4K frame, or
// more events than a long film has, is left out.
constexpr int64_t max_bitmap_pixels = 4096 * 2160;
constexpr size_t max_events = 200000;
// An event that states no end is shown until the next one starts, and never longer than this.
constexpr int64_t open_event_us = 10 * 1000000;

uint8_t clip8(int value) {
    return uint8_t(std::clamp(value, 0, 255));
}

// 8-bit BT.601 in the video range, as the engine writes its pictures.
void rgb_to_yuv(int r, int g, int b, uint8_t* y, uint8_t* u, uint8_t* v) {
    *y = clip8(((66 * r + 129 * g + 25 * b + 128) >> 8) + 16);
    *u = clip8(((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128);
    *v = clip8(((112 * r - 94 * g - 18 * b + 128) >> 8) + 128);
}

uint8_t blend(uint8_t under, uint8_t over, int alpha) {
    return uint8_t((under * (255 - alpha) + over * alpha + 127) / 255);
}

} // namespace

bool SubtitlePictures::trim_to_visible(Bitmap* bitmap) {
    // A DVD or PGS subtitle often comes as a picture the width of the screen, nearly all of it clear: only
    // the part that shows is kept, so that drawing it touches no more of the picture than it changes.
    int left = bitmap->width, right = -1, top = bitmap->height, bottom = -1;
    for (int y = 0; y < bitmap->height; ++y)
        for (int x = 0; x < bitmap->width; ++x)
            if (bitmap->argb[size_t(y) * size_t(bitmap->width) + size_t(x)] >> 24) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    if (right < 0) return false;
    const int width = right - left + 1, height = bottom - top + 1;
    std::vector<uint32_t> visible(size_t(width) * size_t(height));
    std::vector<uint32_t> yuv(visible.size());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint32_t argb = bitmap->argb[size_t(y + top) * size_t(bitmap->width) + size_t(x + left)];
            uint8_t luma = 0, cb = 0, cr = 0;
            rgb_to_yuv(int((argb >> 16) & 255), int((argb >> 8) & 255), int(argb & 255), &luma, &cb, &cr);
            visible[size_t(y) * size_t(width) + size_t(x)] = argb;
            yuv[size_t(y) * size_t(width) + size_t(x)] =
                (argb & 0xff000000u) | uint32_t(luma) << 16 | uint32_t(cb) << 8 | uint32_t(cr);
        }
    // The place on the canvas scales with the bitmap's own size: trimming moves the corner, not the scale.
    bitmap->x += left;
    bitmap->y += top;
    bitmap->width = width;
    bitmap->height = height;
    bitmap->argb = std::move(visible);
    bitmap->ayuv = std::move(yuv);
    return true;
}

bool SubtitlePictures::load(const std::string& path, int stream_index, int canvas_width, int canvas_height,
                            std::string* error) {
    m_events.clear();
    m_canvas_width = m_canvas_height = 0;
    const auto take = [&](const SubtitleEvent& decoded, const AVCodecContext& decoder) {
        if (m_canvas_width <= 0 && m_canvas_height <= 0) {
            m_canvas_width = decoder.width > 0 ? decoder.width : canvas_width;
            m_canvas_height = decoder.height > 0 ? decoder.height : canvas_height;
        }
        const AVSubtitle& sub = decoded.subtitle;
        Event event;
        event.start_us = decoded.start_us;
        event.end_us = decoded.end_us;
        for (unsigned r = 0; r < sub.num_rects; ++r) {
            const AVSubtitleRect* rect = sub.rects[r];
            if (rect->type != SUBTITLE_BITMAP || rect->w <= 0 || rect->h <= 0 || !rect->data[0] ||
                !rect->data[1] || int64_t(rect->w) * rect->h > max_bitmap_pixels || rect->x < 0 ||
                rect->y < 0)
                continue;
            Bitmap bitmap;
            bitmap.x = rect->x;
            bitmap.y = rect->y;
            bitmap.width = rect->w;
            bitmap.height = rect->h;
            bitmap.argb.resize(size_t(rect->w) * size_t(rect->h));
            const auto* palette = reinterpret_cast<const uint32_t*>(rect->data[1]);
            const int colours = std::clamp(rect->nb_colors, 0, 256);
            for (int y = 0; y < rect->h; ++y)
                for (int x = 0; x < rect->w; ++x) {
                    const int entry = rect->data[0][ptrdiff_t(y) * rect->linesize[0] + x];
                    bitmap.argb[size_t(y) * size_t(rect->w) + size_t(x)] =
                        entry < colours ? palette[entry] : 0;
                }
            if (trim_to_visible(&bitmap)) event.bitmaps.push_back(std::move(bitmap));
        }
        // An event without pictures clears the screen: it only ends the one before.
        if (!m_events.empty() && m_events.back().end_us > event.start_us)
            m_events.back().end_us = std::max(m_events.back().start_us, event.start_us);
        if (!event.bitmaps.empty()) m_events.push_back(std::move(event));
        return m_events.size() < max_events;
    };
    if (!read_subtitle_stream(path, stream_index, take, error)) return false;
    if (m_canvas_width <= 0 && m_canvas_height <= 0) {
        m_canvas_width = canvas_width;
        m_canvas_height = canvas_height;
    }
    // A demuxer may hand packets out of order (interleaved files); events are searched by start.
    std::stable_sort(m_events.begin(), m_events.end(),
                     [](const Event& a, const Event& b) { return a.start_us < b.start_us; });
    for (Event& event : m_events)
        if (event.end_us == INT64_MAX) event.end_us = event.start_us + open_event_us;
    if (m_canvas_width <= 0 || m_canvas_height <= 0) {
        for (const Event& event : m_events)
            for (const Bitmap& bitmap : event.bitmaps) {
                m_canvas_width = std::max(m_canvas_width, bitmap.x + bitmap.width);
                m_canvas_height = std::max(m_canvas_height, bitmap.y + bitmap.height);
            }
    }
    return true;
}

void SubtitlePictures::draw(AVFrame* picture, int64_t time_us) const {
    if (m_events.empty() || m_canvas_width <= 0 || m_canvas_height <= 0 || picture->width <= 0 ||
        picture->height <= 0)
        return;
    const auto format = AVPixelFormat(picture->format);
    const bool yuv420 = format == AV_PIX_FMT_YUV420P || format == AV_PIX_FMT_YUVJ420P;
    const bool rgb32 = format == AV_PIX_FMT_BGRA || format == AV_PIX_FMT_BGR0 || format == AV_PIX_FMT_RGBA ||
                       format == AV_PIX_FMT_RGB0;
    if (!yuv420 && !rgb32) return;
    const bool red_first = format == AV_PIX_FMT_RGBA || format == AV_PIX_FMT_RGB0;
    std::vector<size_t> columns;
    // Events start in order; the ones shown now started at or before the moment.
    const auto after = std::upper_bound(m_events.begin(), m_events.end(), time_us,
                                        [](int64_t t, const Event& event) { return t < event.start_us; });
    for (auto it = m_events.begin(); it != after; ++it) {
        if (time_us >= it->end_us) continue;
        for (const Bitmap& bitmap : it->bitmaps) {
            // The bitmap's place on the canvas, scaled to the picture.
            const int64_t left = int64_t(bitmap.x) * picture->width / m_canvas_width;
            const int64_t top = int64_t(bitmap.y) * picture->height / m_canvas_height;
            const int64_t right = int64_t(bitmap.x + bitmap.width) * picture->width / m_canvas_width;
            const int64_t bottom = int64_t(bitmap.y + bitmap.height) * picture->height / m_canvas_height;
            const int64_t span_x = std::max<int64_t>(right - left, 1),
                          span_y = std::max<int64_t>(bottom - top, 1);
            const int64_t first_x = std::max<int64_t>(left, 0),
                          end_x = std::min<int64_t>(right, picture->width);
            if (first_x >= end_x) continue;
            // The bitmap's column for each of the picture's, worked out once per bitmap rather than per
            // pixel.
            columns.resize(size_t(end_x - first_x));
            for (int64_t x = first_x; x < end_x; ++x)
                columns[size_t(x - first_x)] = size_t((x - left) * bitmap.width / span_x);
            for (int64_t y = std::max<int64_t>(top, 0); y < std::min<int64_t>(bottom, picture->height); ++y) {
                const size_t row = size_t((y - top) * bitmap.height / span_y) * size_t(bitmap.width);
                uint8_t* line = picture->data[0] + y * picture->linesize[0];
                const bool chroma_line = (y & 1) == 0;
                uint8_t* u_line = rgb32 ? nullptr : picture->data[1] + (y >> 1) * picture->linesize[1];
                uint8_t* v_line = rgb32 ? nullptr : picture->data[2] + (y >> 1) * picture->linesize[2];
                for (int64_t x = first_x; x < end_x; ++x) {
                    const size_t at = row + columns[size_t(x - first_x)];
                    if (rgb32) {
                        const uint32_t argb = bitmap.argb[at];
                        const int alpha = int(argb >> 24);
                        if (alpha == 0) continue;
                        const int r = int((argb >> 16) & 255), g = int((argb >> 8) & 255),
                                  b = int(argb & 255);
                        uint8_t* pixel = line + x * 4;
                        pixel[0] = blend(pixel[0], uint8_t(red_first ? r : b), alpha);
                        pixel[1] = blend(pixel[1], uint8_t(g), alpha);
                        pixel[2] = blend(pixel[2], uint8_t(red_first ? b : r), alpha);
                        continue;
                    }
                    const uint32_t ayuv = bitmap.ayuv[at];
                    const int alpha = int(ayuv >> 24);
                    if (alpha == 0) continue;
                    line[x] = blend(line[x], uint8_t(ayuv >> 16), alpha);
                    // Each chroma sample covers two by two pixels: its top left one sets it.
                    if (chroma_line && (x & 1) == 0) {
                        u_line[x >> 1] = blend(u_line[x >> 1], uint8_t(ayuv >> 8), alpha);
                        v_line[x >> 1] = blend(v_line[x >> 1], uint8_t(ayuv), alpha);
                    }
                }
            }
        }
    }
}
