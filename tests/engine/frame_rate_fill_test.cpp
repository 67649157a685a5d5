// Frame-rate sync filling time between pictures (a higher output rate, a hole in the stamps): every output
// picture shows the source picture that is on screen at its time, read back from the decoded output.
#include "engine/ffmpeg_ptr.h"
#include "tests/engine/transcode_support.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace transcode_test;

// Copies `from` to `to` (the container its name gives) without the video packets stamped from `hole_at` for
// `hole_seconds`: every later picture keeps its own stamp, as a recording that lost pictures holds them.
bool copy_with_picture_hole(const std::string& from, const std::string& to, double hole_at,
                            double hole_seconds) {
    AVFormatContext* opened = nullptr;
    if (avformat_open_input(&opened, from.c_str(), nullptr, nullptr) < 0) return false;
    InputContextPtr in(opened);
    if (avformat_find_stream_info(in.get(), nullptr) < 0) return false;
    AVFormatContext* made = nullptr;
    if (avformat_alloc_output_context2(&made, nullptr, nullptr, to.c_str()) < 0 || !made) return false;
    OutputContextPtr out(made);
    for (unsigned i = 0; i < in->nb_streams; ++i) {
        AVStream* stream = avformat_new_stream(out.get(), nullptr);
        if (!stream || avcodec_parameters_copy(stream->codecpar, in->streams[i]->codecpar) < 0) return false;
        stream->codecpar->codec_tag = 0;
        stream->time_base = in->streams[i]->time_base;
    }
    if (avio_open(&out->pb, to.c_str(), AVIO_FLAG_WRITE) < 0 || avformat_write_header(out.get(), nullptr) < 0)
        return false;
    PacketPtr packet(av_packet_alloc());
    if (!packet) return false;
    while (av_read_frame(in.get(), packet.get()) >= 0) {
        const AVStream* stream = in->streams[packet->stream_index];
        const double time = packet->pts * av_q2d(stream->time_base);
        const bool lost = stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && time >= hole_at - 1e-6 &&
                          time < hole_at + hole_seconds - 1e-6;
        if (!lost) {
            av_packet_rescale_ts(packet.get(), stream->time_base,
                                 out->streams[packet->stream_index]->time_base);
            if (av_interleaved_write_frame(out.get(), packet.get()) < 0) return false;
        }
        av_packet_unref(packet.get());
    }
    return av_write_trailer(out.get()) >= 0;
}

struct FillCase {
    const char* name;
    AVRational source_rate;
    double seconds;
    const char* output_rate;
    double hole_at = 0, hole_seconds = 0; // source pictures left out, 0: none
};

void PrintTo(const FillCase& c, std::ostream* out) {
    *out << c.name;
}

class GapFill : public ::testing::TestWithParam<FillCase> {};

// A picture repeated ahead of its own time would show up to a source picture early, and the picture after
// a hole long before it is due: the copies that fill the time before a picture are of the one before it.
TEST_P(GapFill, EveryOutputPictureShowsTheSourcePictureOnScreenAtItsTime) {
    const FillCase& c = GetParam();
    TempFolder folder;
    mediagen::ClipSpec spec = small_clip(c.seconds);
    spec.frame_rate = c.source_rate;
    spec.audio = false;
    std::string source = folder.source(spec);
    if (c.hole_seconds > 0) {
        // Pictures coded on their own, so that leaving some out harms none of the others.
        spec.container = "mov";
        spec.video_codec = "mjpeg";
        spec.pixel_format = "yuvj420p";
        const std::string whole = folder.clip("whole.mov", spec);
        source = folder.path("holed.mov");
        ASSERT_TRUE(copy_with_picture_hole(whole, source, c.hole_at, c.hole_seconds));
    }
    const std::string output = folder.path("out.mp4");
    ASSERT_EQ(
        run_engine({"-y", "-i", source, "-r", c.output_rate, "-vcodec", "libx264", "-f", "mp4", output}), 0);

    const FileReport out = inspect(output);
    ASSERT_NO_FATAL_FAILURE(expect_clean(out));
    const StreamReport* v = out.video();
    ASSERT_TRUE(v);
    ASSERT_GT(v->frames, 2);
    const double fps = av_q2d(c.source_rate);
    const int last = int(std::lround(c.seconds * fps)) - 1;
    const auto present = [&](int index) {
        const double time = index / fps;
        return time < c.hole_at - 1e-6 || time >= c.hole_at + c.hole_seconds - 1e-6;
    };
    // The latest source picture at or before `index` that the source holds.
    const auto held = [&](int index) {
        while (index > 0 && !present(index))
            --index;
        return index;
    };
    for (size_t i = 0; i < v->frame_indices.size(); ++i) {
        const double t = v->frame_times[i] - v->start;
        const int on_screen = held(std::min(int(std::floor(t * fps + 1e-6)), last));
        EXPECT_LE(v->frame_indices[i], on_screen) << "output picture " << i << " at " << t << " s";
        EXPECT_GE(v->frame_indices[i], on_screen > 0 ? held(on_screen - 1) : 0)
            << "output picture " << i << " at " << t << " s";
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, GapFill,
                         ::testing::Values(FillCase{"pal_to_ntsc", {25, 1}, 2.0, "30000/1001"},
                                           FillCase{"one_to_two", {1, 1}, 5.0, "2"},
                                           FillCase{"ten_to_twentyfive", {10, 1}, 2.0, "25"},
                                           FillCase{"hole_in_the_stamps", {25, 1}, 3.0, "25", 1.0, 0.8}),
                         [](const ::testing::TestParamInfo<FillCase>& info) { return info.param.name; });

} // namespace
