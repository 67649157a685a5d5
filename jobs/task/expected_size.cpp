/*
 * Estimates a task's output size from its settings and trimmed length, and checks whether a size
 * limit leaves the picture enough bit rate. ExpectedSizeText picks the limit itself, a
 * constant-quality estimate from picture area and frame rate, or a bit-rate product; the last two
 * add the sound and the container overhead. SizeLimitProblem asks the size-budget functions for
 * the video rate a limit leaves and the smallest limit that would do.
 */
#include "jobs/task/expected_size.h"

#include "jobs/task/size_budget.h"
#include "profiles/video_quality.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

double AudioKbpsOf(const OutputSettings& settings) {
    // Zero or less means the settings give no audio rate, so kDefaultAudioKbps stands in.
    return settings.audio_bitrate > 0 ? settings.audio_bitrate : kDefaultAudioKbps;
}

// Bits per pixel of each picture that H.264 spends at constant quality 23 on ordinary footage; every six
// steps of quality halve or double it, and H.265 needs about two thirds for the same picture.
double QualityKbps(const OutputSettings& settings) {
    // A fixed size wins over a largest size; with neither the size is unknown and the estimate is
    // 0.
    const int width = settings.width > 0 ? settings.width : settings.max_width;
    const int height = settings.height > 0 ? settings.height : settings.max_height;
    if (width <= 0 || height <= 0) return 0;
    // Without a fixed rate, a cap counts at most 30, and no cap counts as 30.
    const double rate = settings.frame_rate > 0       ? settings.frame_rate
                        : settings.max_frame_rate > 0 ? std::min(settings.max_frame_rate, 30.0)
                                                      : 30.0;
    // Quality 23 gives 0.08, quality 29 gives 0.04; 1920x1080 at 30 fps and quality 23 comes to
    // about 4977 kbps.
    double bits_per_pixel = 0.08 * std::pow(2.0, (23.0 - settings.quality) / 6.0);
    if (settings.vcodec == "libx265") bits_per_pixel *= 2.0 / 3.0;
    double kbps = bits_per_pixel * width * height * rate / 1000.0;
    if (settings.max_rate > 0) kbps = std::min(kbps, double(settings.max_rate));
    return kbps;
}

std::string Duration(double seconds) {
    // Rounded to whole seconds first: 3599.6 becomes 3600 and prints as 1 h 00 min.
    const long long whole = std::llround(seconds);
    char text[64];
    if (whole >= 3600)
        std::snprintf(text, sizeof text, "%lld h %02lld min", whole / 3600, whole / 60 % 60);
    else if (whole >= 60)
        std::snprintf(text, sizeof text, "%lld min %02lld s", whole / 60, whole % 60);
    else
        std::snprintf(text, sizeof text, "%lld s", whole);
    return text;
}

} // namespace

std::string ByteSizeText(double bytes) {
    char text[64];
    // Below a million bytes the count is rounded up in thousands, 1 KB at least: 850,001 bytes
    // shows 851 KB.
    if (bytes < 1e6)
        std::snprintf(text, sizeof text, "%.0f KB", std::max(1.0, std::ceil(bytes / 1e3)));
    else if (bytes < 1e7)
        std::snprintf(text, sizeof text, "%.1f MB", bytes / 1e6);
    else
        std::snprintf(text, sizeof text, "%.0f MB", bytes / 1e6);
    return text;
}

std::string ExpectedSizeText(const OutputSettings& settings, double trimmed_seconds) {
    // The limit is shown even when the length is unknown, since it does not depend on it.
    if (settings.size_limit_mb > 0) return ByteSizeText(settings.size_limit_mb * 1e6) + " at most";
    if (!(trimmed_seconds > 0)) return {};
    const double audio = AudioKbpsOf(settings) * trimmed_seconds * 1000 / 8;
    const double overhead = double(ContainerOverheadBytes(trimmed_seconds));
    // Only these two codecs take the quality estimate; any other codec uses its bit rate or the
    // default.
    if (settings.quality > 0 && (settings.vcodec == "libx264" || settings.vcodec == "libx265")) {
        const double kbps = QualityKbps(settings);
        if (kbps <= 0) return {};
        return "about " + ByteSizeText(kbps * trimmed_seconds * 1000 / 8 + audio + overhead);
    }
    const double video_kbps = settings.video_bitrate > 0 ? settings.video_bitrate : kDefaultVideoKbps;
    return ByteSizeText(video_kbps * trimmed_seconds * 1000 / 8 + audio + overhead);
}

std::string SizeLimitProblem(const OutputSettings& settings, double trimmed_seconds) {
    if (!(settings.size_limit_mb > 0) || !(trimmed_seconds > 0)) return {};
    const auto limit_bytes = static_cast<int64_t>(settings.size_limit_mb * 1e6);
    const double audio_kbps = AudioKbpsOf(settings);
    // A limit that leaves at least kSmallestVideoKbps for the picture raises no problem.
    if (VideoKbpsForSize(limit_bytes, trimmed_seconds, audio_kbps) >= kSmallestVideoKbps) return {};
    const int64_t smallest = SmallestSizeLimitBytes(trimmed_seconds, audio_kbps);
    // Rounded up to a tenth of a MB, so that the size the message names is itself enough.
    const double smallest_mb = std::ceil(double(smallest) / 1e5) / 10;
    char text[320];
    std::snprintf(text, sizeof text,
                  "%s is too small for %s of video: the picture would get less than %.0f kbps. Choose at "
                  "least %s, a lower Audio Quality, or a shorter part of the video.",
                  SizeLimitText(settings.size_limit_mb).c_str(), Duration(trimmed_seconds).c_str(),
                  kSmallestVideoKbps, SizeLimitText(smallest_mb).c_str());
    return text;
}
