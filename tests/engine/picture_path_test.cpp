// The picture on its way to the player: whatever the source's pixel format, turn, shape or field coding, the
// file holds 8-bit 4:2:0 in the video range, upright, in its own shape, one progressive picture per frame.
#include "engine/picture/picture_fit.h"
#include "engine/picture/picture_path.h"
#include "tests/engine/transcode_support.h"

extern "C" {
#include <libavutil/display.h>
}

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace transcode_test;

// What the shipped H.264 profiles hand the engine for the picture, at a chosen frame size.
std::vector<std::string> player_h264(const std::string& size) {
    return {"-level", "30", "-coder", "0", "-vcodec", "libx264", "-s", size, "-b", "1500k"};
}

// --- the pieces

TEST(PictureTurnOfMatrix, QuarterTurnsAndMirrors) {
    struct Case {
        int degrees;
        bool mirrored;
        PictureTurn turn;
    };
    // A matrix set with angle 90 is the clockwise turn phones record as "rotate 90": stored (p, q) is
    // shown at (-q, p), so the stored top row becomes the right column.
    const Case cases[] = {{0, false, {}},
                          {90, false, {true, true, false}},
                          {180, false, {false, true, true}},
                          {270, false, {true, false, true}},
                          {0, true, {false, true, false}},
                          {90, true, {true, false, false}}};
    for (const Case& c : cases) {
        int32_t matrix[9];
        av_display_rotation_set(matrix, c.degrees);
        av_display_matrix_flip(matrix, c.mirrored, 0);
        const PictureTurn turn = picture_turn_of_matrix(matrix);
        SCOPED_TRACE(std::to_string(c.degrees) + (c.mirrored ? " mirrored" : ""));
        EXPECT_EQ(turn.transpose, c.turn.transpose);
        EXPECT_EQ(turn.hflip, c.turn.hflip);
        EXPECT_EQ(turn.vflip, c.turn.vflip);
    }
    int32_t skewed[9];
    av_display_rotation_set(skewed, 30); // not a quarter turn: shown as stored
    EXPECT_TRUE(picture_turn_of_matrix(skewed).none());
}

TEST(FitKeepingShape, BandsAreEvenAndTheShapeStays) {
    struct Case {
        int width, height;
        AVRational pixel;
        int frame_width, frame_height;
        PictureFit fit;
    };
    const Case cases[] = {
        {320, 240, {1, 1}, 480, 272, {362, 272, 0, 0, 58, 60}},   // 4:3 in 16:9: pillarbox
        {640, 360, {1, 1}, 320, 240, {320, 180, 30, 30, 0, 0}},   // 16:9 in 4:3: letterbox
        {720, 480, {32, 27}, 320, 240, {320, 180, 30, 30, 0, 0}}, // anamorphic 16:9 DVD
        {240, 320, {1, 1}, 320, 240, {180, 240, 0, 0, 70, 70}},   // portrait phone picture
        {640, 480, {1, 1}, 320, 240, {320, 240, 0, 0, 0, 0}},     // same shape: filled
    };
    for (const Case& c : cases) {
        const PictureFit fit = fit_keeping_shape(c.width, c.height, c.pixel, c.frame_width, c.frame_height);
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        EXPECT_EQ(fit.width, c.fit.width);
        EXPECT_EQ(fit.height, c.fit.height);
        EXPECT_EQ(fit.top, c.fit.top);
        EXPECT_EQ(fit.bottom, c.fit.bottom);
        EXPECT_EQ(fit.left, c.fit.left);
        EXPECT_EQ(fit.right, c.fit.right);
    }
}

bool white_line(int y, int64_t pts) {
    return y % 2 && (pts / 40000) % 2 == 0;
}

// Black even lines and, in every other picture, white odd lines: as an interlaced frame, a bottom field
// that flickers against a still top field, which a deinterlacer cannot leave as it is.
FramePtr line_pattern(bool interlaced, int64_t pts) {
    FramePtr frame(av_frame_alloc());
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = 64;
    frame->height = 48;
    EXPECT_EQ(av_frame_get_buffer(frame.get(), 0), 0);
    for (int y = 0; y < frame->height; ++y)
        std::memset(frame->data[0] + y * frame->linesize[0], white_line(y, pts) ? 235 : 16,
                    size_t(frame->width));
    for (int p = 1; p < 3; ++p)
        for (int y = 0; y < frame->height / 2; ++y)
            std::memset(frame->data[p] + y * frame->linesize[p], 128, size_t(frame->width / 2));
    frame->interlaced_frame = interlaced;
    frame->top_field_first = 1;
    frame->pts = pts;
    return frame;
}

// Every picture that goes in comes out once; progressive ones exactly as they were.
std::vector<FramePtr> through_path(PicturePath& path, bool interlaced) {
    std::vector<FramePtr> out;
    const auto drain = [&] {
        FramePtr frame(av_frame_alloc());
        while (path.receive(frame.get()) == 0) {
            out.push_back(std::move(frame));
            frame.reset(av_frame_alloc());
        }
    };
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(path.send(line_pattern(interlaced, i * 40000).get()), 0);
        drain();
    }
    EXPECT_EQ(path.send(nullptr), 0);
    drain();
    return out;
}

TEST(PicturePath, DeinterlacesFlaggedPicturesAndLeavesProgressiveOnesAlone) {
    for (const bool interlaced : {false, true}) {
        SCOPED_TRACE(interlaced ? "interlaced" : "progressive");
        PicturePlan plan;
        describe_source_picture(&plan, line_pattern(interlaced, 0).get());
        plan.deinterlace = Deinterlace::flagged;
        PicturePath path;
        std::string error;
        ASSERT_TRUE(path.open(plan, &error)) << error;
        const std::vector<FramePtr> out = through_path(path, interlaced);
        ASSERT_EQ(out.size(), 3u); // one picture per frame, never one per field
        for (size_t i = 0; i < out.size(); ++i) {
            EXPECT_EQ(out[i]->pts, int64_t(i) * 40000);
            int unchanged_rows = 0;
            for (int y = 0; y < out[i]->height; ++y)
                unchanged_rows +=
                    out[i]->data[0][y * out[i]->linesize[0] + 10] == (white_line(y, out[i]->pts) ? 235 : 16);
            if (interlaced && i % 2 == 1) // the still pictures between stay still
                EXPECT_EQ(unchanged_rows, out[i]->height);
            else if (interlaced)
                EXPECT_LT(unchanged_rows, out[i]->height / 2 + 2); // the lines of one field are made anew
            else
                EXPECT_EQ(unchanged_rows, out[i]->height);
        }
    }
}

// --- through the engine

struct SourceCase {
    const char* name;
    const char* container;
    const char* video_codec;
    const char* pixel_format;
    int width, height;
    AVRational rate;
    // Luma of the top-left pixel in the output (the source draws 48 there; a full-range source merely
    // relabelled would show 37); -1: not checked.
    int corner_y;
};

void PrintTo(const SourceCase& c, std::ostream* out) {
    *out << c.name;
}

class PlayerPixelFormat : public ::testing::TestWithParam<SourceCase> {};

// The player decodes only 8-bit 4:2:0 Baseline in the video range.
TEST_P(PlayerPixelFormat, EverySourceGivesEightBitFourTwoZeroBaseline) {
    const SourceCase& c = GetParam();
    TempFolder folder;
    mediagen::ClipSpec spec;
    spec.container = c.container;
    spec.video_codec = c.video_codec;
    spec.pixel_format = c.pixel_format;
    spec.width = c.width;
    spec.height = c.height;
    spec.frame_rate = c.rate;
    spec.duration_seconds = 1.0;
    spec.audio = false;
    const std::string source = folder.source(spec);
    const std::string output = folder.path("out.mp4");
    ASSERT_EQ(run_engine(joined({{"-y", "-i", source}, player_h264("320X240"), {"-f", "mp4", output}})), 0);

    const FileReport out = inspect(output);
    ASSERT_NO_FATAL_FAILURE(expect_clean(out));
    ASSERT_TRUE(out.video());
    EXPECT_EQ(out.video()->pixel_format, "yuv420p");
    EXPECT_NE(out.video()->color_range, AVCOL_RANGE_JPEG); // unstated means the video range
    EXPECT_EQ(out.video()->profile, 578);                  // Constrained Baseline
    ASSERT_FALSE(out.video()->frame_indices.empty());
    EXPECT_EQ(out.video()->frame_indices.front(), 0);
    if (c.corner_y >= 0) {
        ASSERT_FALSE(out.video()->first_picture_corners.empty());
        EXPECT_NEAR(out.video()->first_picture_corners[0], c.corner_y, 5);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sources, PlayerPixelFormat,
    ::testing::Values(SourceCase{"h264_10bit", "mp4", "", "yuv420p10le", 320, 240, {25, 1}, -1},
                      SourceCase{"h264_444", "mp4", "", "yuv444p", 320, 240, {25, 1}, -1},
                      // Full range: converted, so black stays black and the background keeps its level.
                      SourceCase{"mjpeg_422_full_range", "avi", "mjpeg", "yuvj422p", 320, 240, {25, 1}, 48},
                      SourceCase{"dv_411", "avi", "dvvideo", "yuv411p", 720, 480, {30000, 1001}, -1}),
    [](const ::testing::TestParamInfo<SourceCase>& info) { return info.param.name; });

struct TurnCase {
    const char* name;
    int degrees;
    bool mirrored;
};

void PrintTo(const TurnCase& c, std::ostream* out) {
    *out << c.name;
}

class Orientation : public ::testing::TestWithParam<TurnCase> {};

// A phone clip stored sideways comes out upright: the picture's code strip reads back only when the
// picture is upright and not mirrored, and its size is the turned one.
TEST_P(Orientation, TheDisplayMatrixTurnsThePictureUpright) {
    const TurnCase& c = GetParam();
    TempFolder folder;
    mediagen::ClipSpec spec;
    spec.container = "mp4";
    spec.width = 320; // as shown
    spec.height = 240;
    spec.rotation_degrees = c.degrees;
    spec.mirrored = c.mirrored;
    spec.duration_seconds = 1.0;
    spec.audio = false;
    const std::string source = folder.source(spec);
    const std::string output = folder.path("out.mp4");
    // No size asked: the output takes the source's size as it is shown.
    ASSERT_EQ(run_engine({"-y", "-i", source, "-vcodec", "libx264", "-b", "1500k", "-f", "mp4", output}), 0);

    const FileReport out = inspect(output);
    ASSERT_NO_FATAL_FAILURE(expect_clean(out));
    ASSERT_TRUE(out.video());
    EXPECT_EQ(out.video()->width, 320);
    EXPECT_EQ(out.video()->height, 240);
    ASSERT_EQ(out.video()->frames, 25);
    EXPECT_EQ(out.video()->frame_indices.front(), 0);
    EXPECT_EQ(out.video()->frame_indices.back(), 24);
    // The strip sits in the upper half on a grey ground, the bright bar sweeps the lower half.
    EXPECT_LT(out.video()->upper_luma, out.video()->lower_luma);
}

INSTANTIATE_TEST_SUITE_P(Turns, Orientation,
                         ::testing::Values(TurnCase{"clockwise_90", 90, false},
                                           TurnCase{"half_turn", 180, false},
                                           TurnCase{"clockwise_270", 270, false},
                                           TurnCase{"mirrored", 0, true},
                                           TurnCase{"clockwise_90_mirrored", 90, true}),
                         [](const ::testing::TestParamInfo<TurnCase>& info) { return info.param.name; });

struct ShapeCase {
    const char* name;
    int width, height, rotation; // the source as shown
    const char* frame;
    int frame_width, frame_height;
    int left, right, top, bottom; // where the picture lies inside the frame
};

void PrintTo(const ShapeCase& c, std::ostream* out) {
    *out << c.name;
}

class KeepShape : public ::testing::TestWithParam<ShapeCase> {};

// "Keep shape": the picture keeps its proportions inside the profile's frame, between black bands on even
// lines, with square pixels written.
TEST_P(KeepShape, ThePictureKeepsItsShapeBetweenBlackBands) {
    const ShapeCase& c = GetParam();
    TempFolder folder;
    mediagen::ClipSpec spec;
    spec.container = "mp4";
    spec.width = c.width;
    spec.height = c.height;
    spec.rotation_degrees = c.rotation;
    spec.duration_seconds = 0.4;
    spec.audio = false;
    const std::string source = folder.source(spec);
    const std::string output = folder.path("out.mp4");
    ASSERT_EQ(run_engine(joined(
                  {{"-y", "-i", source}, player_h264(c.frame), {"-aspect", "keep", "-f", "mp4", output}})),
              0);

    const FileReport out = inspect(output);
    ASSERT_NO_FATAL_FAILURE(expect_clean(out));
    const StreamReport* video = out.video();
    ASSERT_TRUE(video);
    EXPECT_EQ(video->width, c.frame_width);
    EXPECT_EQ(video->height, c.frame_height);
    EXPECT_EQ(video->sample_aspect.num, video->sample_aspect.den);
    // Coding blurs the band's edge by a pixel or so.
    EXPECT_NEAR(video->picture_left, c.left, 2);
    EXPECT_NEAR(video->picture_right, c.right, 2);
    EXPECT_NEAR(video->picture_top, c.top, 2);
    EXPECT_NEAR(video->picture_bottom, c.bottom, 2);
    const double shape =
        double(video->picture_right - video->picture_left) / (video->picture_bottom - video->picture_top);
    EXPECT_NEAR(shape, double(c.width) / c.height, 0.03); // a circle stays round
    EXPECT_EQ(video->frame_indices.front(), 0);           // the picture inside the bands is whole and upright
}

INSTANTIATE_TEST_SUITE_P(
    Frames, KeepShape,
    ::testing::Values(ShapeCase{"four_three_in_wide", 320, 240, 0, "480X272", 480, 272, 58, 420, 0, 272},
                      ShapeCase{"wide_in_four_three", 640, 360, 0, "320X240", 320, 240, 0, 320, 30, 210},
                      // Shown 240x320 (portrait) after the turn: pillarbox.
                      ShapeCase{"portrait_phone", 240, 320, 90, "320X240", 320, 240, 70, 250, 0, 240}),
    [](const ::testing::TestParamInfo<ShapeCase>& info) { return info.param.name; });

struct OriginalCase {
    const char* container;
    const char* vcodec;
    const char* format;
};

void PrintTo(const OriginalCase& c, std::ostream* out) {
    *out << c.container << ' ' << c.vcodec << " to " << c.format;
}

class OriginalAspect : public ::testing::TestWithParam<OriginalCase> {};

// "Original" scales into the asked frame and writes the pixel aspect that shows the source's shape: a
// square-pixel 16:9 source in a 320x240 frame gets pixels 4:3 wide, in every container.
TEST_P(OriginalAspect, WritesThePixelAspectOfTheSourceShape) {
    const OriginalCase& c = GetParam();
    TempFolder folder;
    mediagen::ClipSpec spec;
    spec.container = "wmv"; // WMV 8 stores no pixel aspect: the pixels are taken as square
    spec.width = 640;
    spec.height = 360;
    spec.duration_seconds = 0.4;
    spec.audio = false;
    const std::string source = folder.source(spec);
    const std::string output = folder.path(std::string("out.") + c.container);
    ASSERT_EQ(run_engine({"-y", "-i", source, "-vcodec", c.vcodec, "-s", "320X240", "-f", c.format, output}),
              0);
    const FileReport out = inspect(output);
    ASSERT_NO_FATAL_FAILURE(expect_clean(out));
    ASSERT_TRUE(out.video());
    EXPECT_EQ(out.video()->sample_aspect.num * 3, out.video()->sample_aspect.den * 4)
        << out.video()->sample_aspect.num << "/" << out.video()->sample_aspect.den;
}

INSTANTIATE_TEST_SUITE_P(Containers, OriginalAspect,
                         ::testing::Values(OriginalCase{"mp4", "libx264", "mp4"},
                                           OriginalCase{"wmv", "wmv2", "asf"},
                                           OriginalCase{"avi", "mpeg4", "avi"}),
                         [](const ::testing::TestParamInfo<OriginalCase>& info) {
                             return std::string(info.param.container);
                         });

// Interlaced MPEG-2 (DVD, broadcast) comes out as one progressive picture per frame, without the comb of
// its two fields; a progressive source of the same motion combs no more.
TEST(Interlaced, OnePictureAFrameWithoutComb) {
    TempFolder folder;
    mediagen::ClipSpec spec;
    spec.container = "ts";
    spec.duration_seconds = 1.0;
    spec.audio = false;
    spec.video_bitrate_kbps = 4000;
    spec.interlaced = true;
    const std::string interlaced = folder.clip("interlaced.ts", spec);
    spec.interlaced = false;
    const std::string progressive = folder.clip("progressive.ts", spec);
    const FileReport source = inspect(interlaced);
    ASSERT_TRUE(source.video());

    const auto convert = [&](const std::string& input, const std::string& name) {
        const std::string output = folder.path(name);
        // The rate is given: which rate a field-coded stream announces is the input's business, not the
        // picture path's.
        EXPECT_EQ(run_engine({"-y", "-i", input, "-r", "25", "-vcodec", "libx264", "-b", "3000k", "-f", "mp4",
                              output}),
                  0);
        return inspect(output);
    };
    const FileReport from_interlaced = convert(interlaced, "interlaced.mp4");
    const FileReport from_progressive = convert(progressive, "progressive.mp4");
    ASSERT_TRUE(from_interlaced.video());
    ASSERT_TRUE(from_progressive.video());
    EXPECT_EQ(from_interlaced.video()->frames, 25);
    std::vector<int> expected(25);
    for (int i = 0; i < 25; ++i)
        expected[i] = i;
    EXPECT_EQ(from_interlaced.video()->frame_indices, expected);
    EXPECT_LT(from_interlaced.video()->comb, source.video()->comb * 0.6);
    EXPECT_LT(from_interlaced.video()->comb, from_progressive.video()->comb * 1.3 + 0.5);
}

} // namespace
