// A size limit through the road the driver takes: the task's vector built by ConversionSettings, run by the
// engine program in a child with its progress channel, the file read back by MediaInfo. A video that fits
// at its quality keeps that file, far under a generous limit; one that does not lands between nine tenths
// of its limit and the limit; the progress only grows over every pass; the first pass's statistics are gone
// afterwards.
#include "batch_program.h"
#include "independent_reading.h"
#include "jobs/arguments/conversion_settings.h"
#include "jobs/run/progress_channel.h"
#include "tools/mediagen/mediagen.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

struct ChildRun {
    int result = -1;             // the "end" line's result, -1 when none came
    std::vector<double> seconds; // every progress report's position
};

// Runs the engine program beside the test program with `arguments` (program name first), the cache folder
// inside `home`, reading its progress channel to the end.
ChildRun RunEngineProgram(const std::vector<std::string>& arguments, const TempFolder& home) {
    const std::string program =
        (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "quillon-engine").string();
    int channel[2];
    if (pipe(channel) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        close(channel[0]);
        const std::string fd = std::to_string(channel[1]);
        setenv(progress_fd_variable, fd.c_str(), 1);
        setenv("XDG_CACHE_HOME", (home / "cache").c_str(), 1);
        const std::string log = home / "engine.log";
        freopen(log.c_str(), "w", stderr);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (size_t i = 1; i < arguments.size(); ++i)
            argv.push_back(const_cast<char*>(arguments[i].c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    close(channel[1]);
    ChildRun run;
    std::string pending;
    char buffer[4096];
    for (ssize_t n; (n = read(channel[0], buffer, sizeof buffer)) > 0;) {
        pending.append(buffer, size_t(n));
        for (size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
            const ChannelLine line = ParseChannelLine(std::string_view(pending).substr(0, end));
            if (line.kind == ChannelLine::progress && line.time_seconds < 1e9)
                run.seconds.push_back(line.time_seconds);
            if (line.kind == ChannelLine::end) run.result = line.result;
        }
    }
    close(channel[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return run;
}

struct SizeCase {
    const char* name;
    double seconds;
    bool high_motion;
    double limit_mb;
    double trim_from = -1, trim_to = -1; // the part converted, when not the whole
    bool fits_at_quality = false;        // the file at the quality fits: it is kept, far under the limit
};

TEST(SizeLimitRun, KeepsAFileThatFitsAtItsQualityElseLandsInTheBandAndTheProgressOnlyGrows) {
    const SizeCase cases[] = {
        {"short", 3, true, 0.3},
        {"long, trimmed", 24, true, 1.0, 2, 22},
        {"high motion", 4, true, 0.6},
        {"fits at its quality", 3, false, 8.0, -1, -1, true},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder home;
        mediagen::ClipSpec spec;
        spec.container = "mp4";
        spec.duration_seconds = c.seconds;
        spec.high_motion = c.high_motion;
        std::string error;
        ASSERT_TRUE(mediagen::make_clip(home / "source.mp4", spec, &error)) << error;

        ConversionSettings settings;
        settings.input_file = home / "source.mp4";
        settings.output_file = home / "out.mp4";
        settings.start_time = c.trim_from;
        settings.end_time = c.trim_to;
        settings.vcodec = "libx264";
        settings.video_profile = "high";
        settings.acodec = "libfaac";
        settings.audio_bitrate = 64;
        settings.format = "mp4";
        settings.size_limit_mb = c.limit_mb;
        settings.BuildArguments();
        const ChildRun run = RunEngineProgram(settings.arguments.Entries(), home);
        ASSERT_EQ(run.result, 0) << ReadAll(home / "engine.log");

        const auto reading = ReadIndependently(home / "out.mp4", &error);
        ASSERT_TRUE(reading) << error;
        const double limit_bytes = c.limit_mb * 1e6;
        EXPECT_LE(reading->file_bytes, limit_bytes);
        if (c.fits_at_quality) {
            EXPECT_LT(reading->file_bytes, 0.5 * limit_bytes) << "a limit is no target";
        } else {
            EXPECT_GE(reading->file_bytes, 0.9 * limit_bytes);
        }
        EXPECT_EQ(reading->video_format, "AVC");
        EXPECT_EQ(reading->audio_format, "AAC");

        // Every pass, one bar: the reports never go back and end at the trimmed length.
        ASSERT_FALSE(run.seconds.empty());
        for (size_t i = 1; i < run.seconds.size(); ++i)
            EXPECT_GE(run.seconds[i], run.seconds[i - 1]) << i;
        const double length = c.trim_to > 0 ? c.trim_to - c.trim_from : c.seconds;
        EXPECT_NEAR(run.seconds.back(), length, 0.5);
        // The log says which way the file was made.
        const std::string log = ReadAll(home / "engine.log");
        EXPECT_NE(log.find(c.fits_at_quality ? "within the limit" : "coding in two passes"), std::string::npos)
            << log;
        // The first pass's statistics went with the run.
        EXPECT_TRUE(std::filesystem::is_empty(home / "cache/quillon")) << ReadAll(home / "engine.log");
    }
}

TEST(SizeLimitRun, ALimitTooSmallForTheLengthFailsWithoutAFile) {
    TempFolder home;
    mediagen::ClipSpec spec;
    spec.container = "mp4";
    spec.duration_seconds = 3;
    std::string error;
    ASSERT_TRUE(mediagen::make_clip(home / "source.mp4", spec, &error)) << error;
    ConversionSettings settings;
    settings.input_file = home / "source.mp4";
    settings.output_file = home / "out.mp4";
    settings.vcodec = "libx264";
    settings.format = "mp4";
    settings.size_limit_mb = 0.05; // 50 kB for 3 s with 128 kbit/s of sound
    settings.BuildArguments();
    const ChildRun run = RunEngineProgram(settings.arguments.Entries(), home);
    EXPECT_NE(run.result, 0);
    EXPECT_FALSE(std::filesystem::exists(home / "out.mp4"));
    EXPECT_NE(ReadAll(home / "engine.log").find("too small"), std::string::npos);
}

} // namespace
