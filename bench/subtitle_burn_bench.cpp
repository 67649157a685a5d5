// What burning subtitles into the picture costs per frame: the engine's picture path (the one the conversion
// and the preview share) fed with pictures of 480x272 and 1920x1080, without subtitles, with text subtitles
// (an SRT with a two-line cue on screen the whole time, drawn through libass) and with picture subtitles
// (a DVD subtitle track from the generator, shown the whole time). Prints milliseconds per frame and the
// difference the subtitles make. Then hostile text subtitle files against a plain one, each in a process of
// its own: the time to open the path and draw 100 pictures of 1280x720 with the subtitles on screen, and the
// process's peak memory.
//   subtitle_burn_bench [FRAMES]      pictures per measure, 300 by default
#include "engine/picture/picture_path.h"
#include "tools/mediagen/picture.h"
#include "tools/mediagen/track_clip.h"

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

// Milliseconds per picture through a path of `plan` for `frames` pictures of 25 a second.
double MillisecondsPerFrame(const PicturePlan& plan, int frames) {
    PicturePath path;
    std::string reason;
    if (!path.open(plan, &reason)) {
        std::fprintf(stderr, "cannot open the picture path: %s\n", reason.c_str());
        std::exit(1);
    }
    FramePtr picture(av_frame_alloc()), out(av_frame_alloc());
    picture->format = AV_PIX_FMT_YUV420P;
    picture->width = plan.width;
    picture->height = plan.height;
    if (av_frame_get_buffer(picture.get(), 0) < 0) std::exit(1);
    mediagen::draw_picture(picture.get(), 1);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i) {
        picture->pts = int64_t(i) * 40000; // µs
        if (path.send(picture.get()) < 0) std::exit(1);
        while (path.receive(out.get()) == 0) {
        }
    }
    const std::chrono::duration<double, std::milli> spent = std::chrono::steady_clock::now() - start;
    return spent.count() / frames;
}

// The process's peak resident memory in MB.
double PeakMb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::atof(line.c_str() + 6) / 1024;
    return 0;
}

// Opens a 1280x720 path burning `file` and draws 100 pictures from 0.5 s on, in a child process; prints
// the time and the child's peak memory.
void MeasureHostile(const char* name, const std::string& file) {
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        PicturePlan plan;
        plan.width = 1280;
        plan.height = 720;
        plan.format = AV_PIX_FMT_YUV420P;
        plan.out_format = AV_PIX_FMT_YUV420P;
        plan.subtitles.file = file;
        plan.subtitles.stream_index = 0;
        const auto start = std::chrono::steady_clock::now();
        PicturePath path;
        std::string reason;
        if (!path.open(plan, &reason)) {
            std::printf("%-28s cannot open: %s\n", name, reason.c_str());
            _exit(1);
        }
        FramePtr picture(av_frame_alloc()), out(av_frame_alloc());
        picture->format = AV_PIX_FMT_YUV420P;
        picture->width = plan.width;
        picture->height = plan.height;
        if (av_frame_get_buffer(picture.get(), 0) < 0) _exit(1);
        mediagen::draw_picture(picture.get(), 1);
        for (int i = 0; i < 100; ++i) {
            picture->pts = 500000 + int64_t(i) * 40000;
            if (path.send(picture.get()) < 0) _exit(1);
            while (path.receive(out.get()) == 0) {
            }
        }
        const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
        std::printf("%-28s %10.2f s %10.0f MB\n", name, spent.count(), PeakMb());
        std::fflush(stdout);
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
}

void MeasureHostileFiles(const std::filesystem::path& folder) {
    const auto cue = [](int number, double from, double to, const std::string& text) {
        return mediagen::srt_text({{from, to, text}}).replace(0, 1, std::to_string(number)) + "\n";
    };
    const std::string plain = (folder / "plain.srt").string();
    std::ofstream(plain) << cue(1, 0, 10, "A line of subtitles\nand its second line");
    std::string lines = "line";
    for (int i = 0; i < 10000; ++i)
        lines += "\nline";
    const std::string many_lines = (folder / "lines.srt").string();
    std::ofstream(many_lines) << cue(1, 0, 10, lines);
    const std::string animated = (folder / "animated.ass").string();
    {
        std::ofstream ass(animated);
        ass << "[Script Info]\nScriptType: v4.00+\nPlayResX: 1280\nPlayResY: 720\n\n[Events]\n"
               "Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n";
        for (int i = 0; i < 50; ++i)
            ass << "Dialogue: 0,0:00:00.00,0:00:10.00,Default,,0,0,0,,{\\blur60\\bord80\\fs200\\t(\\fscx300)"
                   "\\move(0,0,1280,720)}Glowing words "
                << i << "\n";
    }
    const std::string huge = (folder / "huge.srt").string();
    {
        std::ofstream srt(huge);
        const std::string text(240, 'w');
        for (int i = 0; i < 200000; ++i)
            srt << cue(i + 1, i * 0.05, i * 0.05 + 0.04, text);
    }
    std::printf("\nHostile text subtitles, opening the path and 100 pictures of 1280x720:\n");
    MeasureHostile("plain cue", plain);
    MeasureHostile("a cue of 10,000 lines", many_lines);
    MeasureHostile("50 animated blurred cues", animated);
    MeasureHostile("a 50 MB subtitle file", huge);
}

} // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::max(10, std::atoi(argv[1])) : 300;
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "quillon-subtitle-bench";
    std::filesystem::create_directories(folder);
    const std::string srt = (folder / "cues.srt").string();
    std::vector<mediagen::SubtitleCue> cues;
    for (int second = 0; second < frames / 25 + 2; ++second)
        cues.push_back({double(second), double(second + 1),
                        "A line of subtitles, number " + std::to_string(second) + "\nand its second line"});
    std::ofstream(srt) << mediagen::srt_text(cues);
    mediagen::TrackClipSpec spec;
    spec.duration_seconds = frames / 25.0 + 1;
    spec.sounds.clear();
    mediagen::SubtitleTrack track;
    track.codec = "dvdsub";
    for (int second = 0; second < frames / 25 + 2; ++second)
        track.cues.push_back({double(second), double(second + 1), ""});
    spec.subtitles = {track};
    const std::string dvd = (folder / "pictures.mkv").string();
    std::string error;
    if (!mediagen::make_track_clip(dvd, spec, &error)) {
        std::fprintf(stderr, "cannot make the picture subtitles: %s\n", error.c_str());
        return 1;
    }
    std::printf("%-10s %12s %12s %12s %14s %14s\n", "size", "none ms", "text ms", "picture ms",
                "text extra ms", "picture extra");
    for (const auto& [width, height] : {std::pair{480, 272}, std::pair{1920, 1080}}) {
        PicturePlan plan;
        plan.width = width;
        plan.height = height;
        plan.format = AV_PIX_FMT_YUV420P;
        plan.out_format = AV_PIX_FMT_YUV420P;
        plan.scaled_width = width;
        plan.scaled_height = height;
        plan.crop_top = 2; // a path that filters at all, with or without subtitles
        plan.scaled_height = height - 2;
        const double none = MillisecondsPerFrame(plan, frames);
        PicturePlan text = plan;
        text.subtitles.file = srt;
        text.subtitles.stream_index = 0;
        const double with_text = MillisecondsPerFrame(text, frames);
        PicturePlan pictures = plan;
        pictures.subtitles.file = dvd;
        pictures.subtitles.stream_index = 1;
        pictures.subtitles.pictures = true;
        const double with_pictures = MillisecondsPerFrame(pictures, frames);
        std::printf("%4dx%-5d %12.3f %12.3f %12.3f %14.3f %14.3f\n", width, height, none, with_text,
                    with_pictures, with_text - none, with_pictures - none);
    }
    MeasureHostileFiles(folder);
    std::filesystem::remove_all(folder);
    return 0;
}
