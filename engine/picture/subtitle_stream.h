// Reading one subtitle stream of a file from start to end, each event decoded with its times: what the
// burned picture subtitles and the bounds on text subtitles both start from.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
}

// One decoded event. `end_us` is INT64_MAX when the event states no end (it lasts until the next one).
// Times are on the file's clock, in microseconds.
struct SubtitleEvent {
    const AVSubtitle& subtitle;
    int64_t start_us = 0;
    int64_t end_us = 0;
};

// Decodes every event of stream `stream_index` of `path` in file order and hands each to `take` with the
// opened decoder (its canvas size, its subtitle header); `take` returns false to stop. Damaged packets are
// skipped. False with a reason in *error when the file or the stream cannot be read or decoded.
bool read_subtitle_stream(const std::string& path, int stream_index,
                          const std::function<bool(const SubtitleEvent&, const AVCodecContext&)>& take,
                          std::string* error);
