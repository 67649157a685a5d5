// A second opinion on a written file: what MediaInfo, a reader with parsers of its own rather than the
// libraries the converter writes with, finds in it. A player's own reader is closer to MediaInfo's than to
// ours, so a header our decoder forgives (a wrong rate, a stray rotation, a length that counts the wrong
// track) shows here.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

struct IndependentReading {
    double duration_seconds = 0; // the file's, as a player's progress bar shows it
    int64_t file_bytes = 0;
    std::string video_format;   // "AVC", "WMV2", ...
    std::string video_profile;  // "High", "Main", "Baseline", ...
    std::string video_level;    // "4.1", ...
    std::string video_codec_id; // the container's mark: "avc1", "hvc1", ...
    int width = 0;
    int height = 0;
    double frame_rate = 0;
    double pixel_aspect = 0;
    double rotation_degrees = 0; // 0 when the file states none
    std::string chroma_subsampling;
    int bit_depth = 0;
    // How the colours are meant ("BT.709", "PQ", "Limited", ...), where the file says so ("Container /
    // Stream": the MP4 colr box and the stream's own header alike), and its HDR format ("" for none).
    std::string colour_primaries, transfer_characteristics, matrix_coefficients, colour_range;
    std::string colour_source;
    std::string hdr_format;
    std::string audio_format; // "AAC", ...; empty without sound
    int sample_rate = 0;
    int channels = 0;
};

// Reads `path` with the mediainfo program; nullopt with the reason in `error` when it cannot.
std::optional<IndependentReading> ReadIndependently(const std::string& path, std::string* error);
