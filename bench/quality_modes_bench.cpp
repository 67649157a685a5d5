// The measures of video quality against each other, through the engine program a task's child runs:
//   quality_modes_bench SECONDS
// 1. constant quality (Quality 23) against a bit rate and against a size limit that give about the same file
//    size (the limit's two passes), and a size limit roomy enough for its first try: PSNR of each;
// 2. the two-pass size limit's time against one pass at the same bit rate;
// 3. Encoder speed Faster / Balanced / Better quality, at a constant quality and at a fixed bit rate: time,
//    size and PSNR.
// The source is a 1280x720 25 fps clip of the test-media generator, the lower half of its pictures noisy, or
// without the noise when the second argument is "calm" (moving bars and ramps only).
//   quality_modes_bench SECONDS [calm]
#include "bench/output_psnr.h"
#include "bench/source_clip.h"
#include "jobs/arguments/conversion_settings.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

struct Job {
    double wall_seconds = 0;
    long long bytes = 0;
    PsnrReport psnr;
};

std::string g_engine;
std::string g_source;
std::string g_work;
double g_seconds = 0;

Job Run(const char* name, const std::function<void(ConversionSettings&)>& set) {
    ConversionSettings settings;
    settings.input_file = g_source;
    settings.output_file = g_work + "/" + name + ".mp4";
    settings.vcodec = "libx264";
    settings.video_profile = "high";
    settings.acodec = "libfaac";
    settings.audio_bitrate = 128;
    settings.format = "mp4";
    set(settings);
    settings.BuildArguments();
    std::vector<std::string> arguments = settings.arguments.Entries();
    std::vector<char*> argv;
    argv.push_back(g_engine.data());
    for (size_t i = 1; i < arguments.size(); ++i)
        argv.push_back(arguments[i].data());
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        if (!std::freopen("/dev/null", "w", stderr)) _exit(126);
        execv(g_engine.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    Job job;
    job.wall_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    struct stat st {};
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0 && stat(settings.output_file.c_str(), &st) == 0)
        job.bytes = st.st_size;
    else
        std::fprintf(stderr, "%s failed\n", name);
    job.psnr = MeasurePsnr(g_source, 0, g_seconds, settings.output_file);
    std::printf("  %-34s %7.2f s  %9.0f kB  PSNR Y %6.2f dB  YUV %6.2f dB  (own picture Y %6.2f dB, offset %+.2f "
                "[%d, %d] frames)\n",
                name, job.wall_seconds, double(job.bytes) / 1000, job.psnr.psnr_y, job.psnr.psnr_yuv,
                job.psnr.same_picture_psnr_y, job.psnr.offset_mean, job.psnr.offset_min, job.psnr.offset_max);
    std::fflush(stdout);
    return job;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: %s SECONDS [calm]\n", argv[0]);
        return 2;
    }
    const bool calm = argc == 3 && std::string(argv[2]) == "calm";
    g_seconds = std::atof(argv[1]);
    g_engine = (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "quillon-engine").string();
    char pattern[] = "/tmp/quillon-quality-bench-XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    g_work = pattern;
    g_source = g_work + "/source.mp4";
    mediagen::ClipSpec spec;
    spec.container = "mp4";
    spec.duration_seconds = g_seconds;
    spec.width = 1280;
    spec.height = 720;
    spec.video_bitrate_kbps = 20000;
    spec.high_motion = !calm;
    if (!MakeSourceClip(g_source, spec)) return 1;

    std::printf("1. Same file size, three measures (%g s 1280x720, H.264 High, AAC 128 kbps):\n", g_seconds);
    const Job quality = Run("quality-23", [](ConversionSettings& s) { s.quality = 23; });
    const double total_kbps = double(quality.bytes) * 8 / 1000 / g_seconds;
    const int video_kbps = int(total_kbps - 128 - 6);
    Run("kbps-same-size", [video_kbps](ConversionSettings& s) { s.video_bitrate = video_kbps; });
    // The limit is the quality file's size: the first try at Quality 22 is larger and does not fit, so this
    // is the two-pass file, aimed just under it.
    const Job limited = Run("size-limit-two-pass", [&quality](ConversionSettings& s) {
        s.size_limit_mb = double(quality.bytes) / 1e6;
    });
    // Twice the room: the first try fits and is kept.
    Run("size-limit-kept-at-quality", [&quality](ConversionSettings& s) {
        s.size_limit_mb = 2 * double(quality.bytes) / 1e6;
    });

    std::printf("2. Two passes against one at the same bit rate: %.2fx the time\n",
                limited.wall_seconds / quality.wall_seconds);

    std::printf("3. Encoder speed:\n");
    for (const char* speed : {"faster", "", "better"}) {
        const std::string name = std::string("quality-23-") + (*speed ? speed : "balanced");
        Run(name.c_str(), [speed](ConversionSettings& s) {
            s.quality = 23;
            s.encoder_speed = speed;
        });
    }
    for (const char* speed : {"faster", "", "better"}) {
        const std::string name = std::string("kbps-same-size-") + (*speed ? speed : "balanced");
        Run(name.c_str(), [speed, video_kbps](ConversionSettings& s) {
            s.video_bitrate = video_kbps;
            s.encoder_speed = speed;
        });
    }
    std::filesystem::remove_all(g_work);
    return 0;
}
