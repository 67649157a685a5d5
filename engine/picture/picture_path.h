// The room of the picture: the one picture path the engine and the preview share (this header), how a
// picture fits its box and turns upright (picture_fit, picture_turn, stated_pixel_aspect), subtitles burned
// into it (subtitle_pictures), and the video output that syncs the rate and encodes (video_output.cpp).
//
// The picture's way from the decoder to an encoder or a screen, as one filter graph: deinterlace pictures
// flagged interlaced, turn by the display matrix, crop, scale, tone map HDR pictures to standard light,
// pad, and convert to the pixel format, matrix and range asked for. The engine's video output and the preview
// both use it, so that the preview shows the picture the file will have. Owns its graph; a path that has
// nothing to do hands pictures on untouched.
#pragma once

#include "engine/ffmpeg_ptr.h"
#include "engine/picture/bounded_subtitles.h"
#include "engine/picture/picture_light.h"
#include "engine/picture/picture_turn.h"
#include "engine/picture/subtitle_pictures.h"

extern "C" {
#include <libavfilter/avfilter.h>
}

#include <array>
#include <memory>
#include <string>

// The filter graph's owner, beside the only code that makes one (the other handles are in ffmpeg_ptr.h).
struct FilterGraphDeleter {
    void operator()(AVFilterGraph* graph) const { avfilter_graph_free(&graph); }
};
using FilterGraphPtr = std::unique_ptr<AVFilterGraph, FilterGraphDeleter>;

enum class Deinterlace {
    none,    // every picture as it is
    flagged, // pictures flagged interlaced (a motion-adaptive deinterlacer, one picture out per frame)
    all,     // every picture, whatever its flag says
};

// Subtitles burned into the picture, drawn at the path's output size (inside any bands).
struct BurnedSubtitles {
    std::string file;      // the file that holds them (the source, or a subtitle file); empty: none
    int stream_index = -1; // the subtitle stream in that file
    bool pictures = false; // picture subtitles (DVD, DVB, PGS), blended; else text drawn through libass
    // Added to a picture's time on the path's clock (in microseconds) gives its time on the file's clock.
    int64_t clock_shift_us = 0;
};

struct PicturePlan {
    // The pictures coming in.
    int width = 0, height = 0;
    AVPixelFormat format = AV_PIX_FMT_NONE;
    AVRational sample_aspect{0, 1};
    bool full_range = false; // YUV whose black is 0 and white 255 (camera MJPEG, yuvj formats)
    AVColorSpace matrix = AVCOL_SPC_UNSPECIFIED; // as stated; unspecified is read as players read it
    AVColorPrimaries primaries = AVCOL_PRI_UNSPECIFIED;
    AVColorTransferCharacteristic transfer = AVCOL_TRC_UNSPECIFIED;
    StatedBrightness brightness; // of HDR pictures, as their metadata states it
    AVRational time_base{1, AV_TIME_BASE};

    Deinterlace deinterlace = Deinterlace::none;
    PictureTurn turn;
    int crop_top = 0, crop_bottom = 0, crop_left = 0, crop_right = 0; // of the turned picture
    int scaled_width = 0, scaled_height = 0; // 0: the size after turning and cropping
    int pad_top = 0, pad_bottom = 0, pad_left = 0, pad_right = 0;
    std::array<int, 3> pad_yuv{16, 128, 128};   // band colour as Y, Cb, Cr in the video range
    AVPixelFormat out_format = AV_PIX_FMT_NONE; // NONE: as it comes (or as the deinterlacer gives it)
    bool video_range = false;                   // YUV out in the video range (16-235), converted if needed
    AVColorSpace out_matrix = AVCOL_SPC_UNSPECIFIED; // YUV out with this matrix; unspecified: as it comes
    // PQ and HLG pictures tone mapped to standard light (BT.709 primaries and transfer, 8-bit 4:2:0 unless
    // out_format says otherwise), for an output or a screen that shows no HDR.
    bool standard_light = false;
    int64_t scaler_flags = 4;                   // SWS_BICUBIC
    int threads = 0;                            // 0: the library's choice
    BurnedSubtitles subtitles;
};

// The plan's fields that describe the incoming pictures, taken from `picture`.
void describe_source_picture(PicturePlan* plan, const AVFrame* picture);

// Whether the plan tone maps its pictures (HDR in, standard light asked).
bool tone_maps(const PicturePlan& plan);

class PicturePath {
  public:
    // Builds the path for `plan`. False with a reason in *error when the graph cannot be made.
    bool open(const PicturePlan& plan, std::string* error);
    bool is_open() const { return m_open; }
    const PicturePlan& plan() const { return m_plan; }
    // Whether `picture` is of the size, pixel format, range and light the path was opened for.
    bool takes(const AVFrame* picture) const;
    // Hands one picture in (null: no more come). 0 or a negative AVERROR.
    int send(const AVFrame* picture);
    // The next finished picture into `out` (unreferenced first): 0, AVERROR(EAGAIN) when it needs another
    // picture first, AVERROR_EOF when everything sent has come out after the end was sent.
    int receive(AVFrame* out);
    // Forgets every picture inside and closes the path (after a seek, or before opening it anew); the
    // subtitles it read are kept for an open that asks for the same ones.
    void close();
    // Whether the path changes the pictures at all; false means it hands them on by reference.
    bool filters() const { return m_graph != nullptr; }
    // Whether the last failed open failed on the burned subtitles (their file or stream), not the picture.
    bool subtitles_failed() const { return m_subtitles_failed; }

  private:
    PicturePlan m_plan;
    bool m_open = false, m_ended = false, m_subtitles_failed = false;
    int64_t m_subtitle_shift = 0; // plan.subtitles.clock_shift_us in the plan's time base
    SubtitlePictures m_subtitle_pictures;
    BoundedTextSubtitles m_text_subtitles;
    std::string m_subtitles_read; // which subtitles the two above hold, kept over close() and open()
    FilterGraphPtr m_graph;
    AVFilterContext* m_source = nullptr; // owned by the graph
    AVFilterContext* m_sink = nullptr;
    FramePtr m_waiting; // a picture handed on untouched, when the path has nothing to do
};
