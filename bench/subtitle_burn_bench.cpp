// What burning subtitles into the picture costs per frame: the engine's picture path (the one the conversion
// and the preview share) fed with pictures of 480x272 and 1920x1080, without subtitles, with text subtitles
// (an SRT with a two-line cue on screen the whole time, drawn through libass) and with picture subtitles
// (a DVD subtitle track from the generator, shown the whole time). Prints milliseconds per frame and the
// difference the subtitles make.
//   subtitle_burn_bench [FRAMES]      pictures per measure, 300 by default
#include "engine/picture/picture_path.h"
#include "tools/mediagen/picture.h"
#include "tools/mediagen/track_clip.h"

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

} // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::max(10, std::atoi(argv[1])) : 300;
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "quillon-subtitle-bench";
    std::filesystem::create_directories(folder);
    const std::string srt = (folder / "cues.srt").string();
    std::vector<mediagen::SubtitleCue> cues;
    for (int second = 0; second < frames / 25 + 2; ++second)
        cues.push_back({double(second), double(second + 1), "A line of subtitles, number " + std::to_string(second) +
                                                                "\nand its second line"});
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
    std::printf("%-10s %12s %12s %12s %14s %14s\n", "size", "none ms", "text ms", "picture ms", "text extra ms",
                "picture extra");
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
        std::printf("%4dx%-5d %12.3f %12.3f %12.3f %14.3f %14.3f\n", width, height, none, with_text, with_pictures,
                    with_text - none, with_pictures - none);
    }
    std::filesystem::remove_all(folder);
    return 0;
}
