/*
 * Derives a video bit rate that fills a size limit at kSizeLimitAim after the sound and the MP4
 * container's own bytes. For example, 600 s with a 100,000,000-byte limit and 128 kbps of sound
 * gives an overhead of 8192 + 600·704 = 430,592 bytes. That leaves 95,069,408 bytes for the
 * streams, or about 1268 kbps, of which about 1140 kbps go to the picture. The correction and band
 * check then judge a written file against the same aim.
 */
#include "jobs/task/size_budget.h"

#include <algorithm>
#include <cmath>

namespace {

// Bytes of `kbps` over `seconds`.
double BytesOf(double kbps, double seconds) {
    return kbps * 1000.0 / 8.0 * seconds;
}

} // namespace

int64_t ContainerOverheadBytes(double seconds) {
    // Headers, then about 12 bytes of index per picture (30 a second) and 8 per sound frame (43 a second).
    return 8192 + int64_t(std::max(0.0, seconds) * (30 * 12 + 43 * 8));
}

double VideoKbpsForSize(int64_t limit_bytes, double seconds, double audio_kbps) {
    if (seconds <= 0 || limit_bytes <= 0) return 0;
    const double streams = limit_bytes * kSizeLimitAim - double(ContainerOverheadBytes(seconds));
    return streams * 8.0 / 1000.0 / seconds - std::max(0.0, audio_kbps);
}

int64_t SmallestSizeLimitBytes(double seconds, double audio_kbps) {
    const double streams = BytesOf(kSmallestVideoKbps + std::max(0.0, audio_kbps), std::max(0.0, seconds));
    return int64_t(std::ceil((streams + double(ContainerOverheadBytes(seconds))) / kSizeLimitAim));
}

double CorrectedVideoKbps(double video_kbps, int64_t written_bytes, int64_t limit_bytes, double seconds,
                          double audio_kbps) {
    const double others =
        BytesOf(std::max(0.0, audio_kbps), seconds) + double(ContainerOverheadBytes(seconds));
    const double written_video = double(written_bytes) - others;
    const double wanted_video = limit_bytes * kSizeLimitAim - others;
    // With no video share to scale by, the rate is simply cut to the aim.
    if (written_video <= 0 || wanted_video <= 0) return video_kbps * kSizeLimitAim;
    return video_kbps * wanted_video / written_video;
}

bool LandsInSizeBand(int64_t written_bytes, int64_t limit_bytes) {
    // A limit of 100,000,000 bytes accepts files of 90,000,000 to 100,000,000 bytes, both ends
    // included.
    return written_bytes <= limit_bytes && double(written_bytes) >= limit_bytes * kSizeLimitLowest;
}
