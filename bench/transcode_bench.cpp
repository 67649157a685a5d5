// Whole-process benchmark driver for the transcode; scripts/bench.sh runs one job per process so that each
// job's peak memory is its own.
//   transcode_bench clip PATH SECONDS WxH      make a test clip (25 fps, tone)
//   transcode_bench engine ARGS...             one engine run with the host's style of vector
//   transcode_bench bare INPUT OUTPUT          the same H.264 job as a bare library loop
// Each job prints: wall seconds, CPU seconds (user + system), peak resident memory.
#include "bench/bare_transcode.h"
#include "bench/output_psnr.h"
#include "bench/source_clip.h"
#include "engine/engine.h"
#include "tools/mediagen/mediagen.h"

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

double cpu_seconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

long peak_rss_kb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s clip|engine|bare|psnr ...\n", argv[0]);
        return 2;
    }
    const std::string mode = argv[1];
    if (mode == "clip" && (argc == 5 || argc == 7)) {
        mediagen::ClipSpec spec;
        spec.duration_seconds = std::atof(argv[3]);
        std::sscanf(argv[4], "%dx%d", &spec.width, &spec.height);
        spec.video_bitrate_kbps = 2000;
        if (argc == 7) { // a container and "interlaced" or "progressive": the DVD-like sources
            spec.container = argv[5];
            spec.interlaced = std::string(argv[6]) == "interlaced";
            spec.frame_rate = AVRational{30000, 1001};
            spec.video_bitrate_kbps = 6000;
        }
        return MakeSourceClip(argv[2], spec) ? 0 : 1;
    }
    if (mode == "psnr" && (argc == 4 || argc == 8)) {
        // psnr SOURCE OUTPUT [LEFT TOP WIDTH HEIGHT]: the output's pictures against the source's.
        PictureArea inner;
        if (argc == 8)
            inner = {std::atoi(argv[4]), std::atoi(argv[5]), std::atoi(argv[6]), std::atoi(argv[7])};
        const PsnrReport report = MeasurePsnr(argv[2], 0, 1e9, argv[3], argc == 8 ? &inner : nullptr);
        if (!report.ok) {
            std::fprintf(stderr, "%s\n", report.error.c_str());
            return 1;
        }
        std::printf("psnr_y=%.2f psnr_yuv=%.2f same_picture_psnr_y=%.2f frames=%d on_time=%d\n",
                    report.psnr_y, report.psnr_yuv, report.same_picture_psnr_y, report.frames,
                    report.on_time_frames);
        return 0;
    }

    const auto wall_start = std::chrono::steady_clock::now();
    const double cpu_start = cpu_seconds();
    int result = 2;
    if (mode == "engine") {
        std::vector<const char*> arguments{"quillon"};
        for (int i = 2; i < argc; ++i)
            arguments.push_back(argv[i]);
        arguments.push_back(nullptr);
        result = engine_main(int(arguments.size() - 1), arguments.data());
    } else if (mode == "bare" && argc == 4) {
        result = bare_transcode(argv[2], argv[3]);
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_start).count();
    const double cpu = cpu_seconds() - cpu_start;
    std::printf("result=%d wall_s=%.3f cpu_s=%.3f peak_rss_mb=%.1f\n", result, wall, cpu,
                peak_rss_kb() / 1024.0);
    return result;
}
