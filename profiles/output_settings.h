// The output settings of one task, taken from the selected profile or from the setting boxes.
#pragma once

#include <string>

struct OutputSettings {
    std::string vcodec;       // "libx264", "libx265", "libxvid", "wmv2", or empty
    int width = 0;            // 0 = keep the source's
    int height = 0;
    double frame_rate = 0;    // 0 = keep
    int video_bitrate = 0;    // kbit/s, 0 = engine default
    std::string aspect;       // "4:3", "16:9", empty = keep
    int channels = 0;         // 0 = keep
    std::string acodec;       // "libfaac", "wmav2", or empty
    double audio_bitrate = 0; // kbit/s, 0 = engine default
    int sample_rate = 0;      // Hz, 0 = keep
    int volume = 0;           // 256 = unchanged, 0 = not given
    std::string format;       // output container and file extension: "mp4" or "wmv"
    std::string target;       // engine target preset, empty = none
    std::string author, album, comment, year, track;
    int bitexact = -1, level = -1, coder = -1, bitrate_tolerance = -1, buffer_size = -1, max_rate = -1,
        gop_size = -1;        // -1 = not given
    int video_disabled = -1;
    // Today's players: what a device decodes and how the picture's quality is measured.
    std::string video_profile;  // H.264 "baseline", "main" or "high"; empty = the encoder's choice
    int quality = 0;            // constant quality (CRF, lower is better), 0 = the bit rate decides
    double size_limit_mb = 0;   // the whole file fits in this many MB (1,000,000 bytes), 0 = no limit
    std::string encoder_speed;  // "faster" or "better"; empty = balanced (the encoder's own default)
    int max_width = 0;          // the picture fits in this box (either way round), never enlarged; 0 = none
    int max_height = 0;
    double max_frame_rate = 0;  // a faster source is slowed to its rate halved until it fits; 0 = none
    // Which tracks a conversion takes (jobs/tracks/track_choice.h has the rules).
    std::string track_languages; // preferred languages in order, "de, en"; empty = the source's own choice
    std::string subtitle_rule;   // "none" (or empty), "forced", "lang", "first"
};

// Empty strings, zero for the first group of numbers, -1 for the encoder settings.
void ResetOutputSettings(OutputSettings& settings);
