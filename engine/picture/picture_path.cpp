#include "engine/picture/picture_path.h"
#include "engine/picture/picture_fit.h"

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

#include <cstdio>
#include <cstring>
#include <string>

namespace {

bool is_yuv(AVPixelFormat format) {
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(format);
    return desc && !(desc->flags & (AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL)) && desc->nb_components >= 3;
}

bool is_full_range_format(AVPixelFormat format) {
    switch (format) {
    case AV_PIX_FMT_YUVJ420P:
    case AV_PIX_FMT_YUVJ422P:
    case AV_PIX_FMT_YUVJ444P:
    case AV_PIX_FMT_YUVJ440P:
    case AV_PIX_FMT_YUVJ411P:
        return true;
    default:
        return false;
    }
}

std::string number(int64_t value) {
    return std::to_string(value);
}

bool has_bands(const PicturePlan& plan) {
    return plan.pad_top || plan.pad_bottom || plan.pad_left || plan.pad_right;
}

// Formats whose every component is one byte in its own plane: the bands take the exact Y, Cb, Cr asked.
bool planar_bytewise_yuv(const AVPixFmtDescriptor* desc) {
    if (!desc || (desc->flags & (AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_BITSTREAM)) ||
        !(desc->flags & AV_PIX_FMT_FLAG_PLANAR) || desc->nb_components < 3)
        return false;
    for (int c = 0; c < desc->nb_components; ++c)
        if (desc->comp[c].depth != 8) return false;
    return true;
}

// The picture in the middle of a frame with the plan's bands around it. The bands are filled with the
// asked colour value for value (a filter would take the colour as RGB and round it through its own matrix).
FramePtr add_bands(const AVFrame* picture, const PicturePlan& plan) {
    FramePtr framed(av_frame_alloc());
    if (!framed) return {};
    framed->format = picture->format;
    framed->width = picture->width + plan.pad_left + plan.pad_right;
    framed->height = picture->height + plan.pad_top + plan.pad_bottom;
    if (av_frame_get_buffer(framed.get(), 0) < 0 || av_frame_copy_props(framed.get(), picture) < 0) return {};
    const auto format = AVPixelFormat(picture->format);
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(format);
    if (!desc) return {};
    if (planar_bytewise_yuv(desc)) {
        for (int p = 0; p < 3; ++p) {
            const int shift_w = p ? desc->log2_chroma_w : 0, shift_h = p ? desc->log2_chroma_h : 0;
            const int rows = AV_CEIL_RSHIFT(framed->height, shift_h);
            const int bytes = AV_CEIL_RSHIFT(framed->width, shift_w);
            for (int y = 0; y < rows; ++y)
                std::memset(framed->data[p] + ptrdiff_t(y) * framed->linesize[p], uint8_t(plan.pad_yuv[p]),
                            size_t(bytes));
        }
    } else {
        ptrdiff_t linesizes[4];
        for (int p = 0; p < 4; ++p)
            linesizes[p] = framed->linesize[p];
        av_image_fill_black(framed->data, linesizes, format, AVCOL_RANGE_MPEG, framed->width, framed->height);
    }
    // The inner area: each plane shifted by the bands, in that plane's own units.
    uint8_t* inner[4] = {};
    for (int p = 0, planes = av_pix_fmt_count_planes(format); p < planes && p < 4; ++p) {
        const bool chroma = (p == 1 || p == 2) && !(desc->flags & AV_PIX_FMT_FLAG_RGB);
        int step = 1;
        for (int c = 0; c < desc->nb_components; ++c)
            if (desc->comp[c].plane == p) {
                step = desc->comp[c].step;
                break;
            }
        const int x = chroma ? plan.pad_left >> desc->log2_chroma_w : plan.pad_left;
        const int y = chroma ? plan.pad_top >> desc->log2_chroma_h : plan.pad_top;
        inner[p] = framed->data[p] + ptrdiff_t(y) * framed->linesize[p] + ptrdiff_t(x) * step;
    }
    av_image_copy(inner, framed->linesize, const_cast<const uint8_t**>(picture->data), picture->linesize,
                  format, picture->width, picture->height);
    return framed;
}

void shown_size(const PicturePlan& plan, int* width, int* height) {
    turned_size(plan.turn, plan.width, plan.height, width, height);
    *width -= plan.crop_left + plan.crop_right;
    *height -= plan.crop_top + plan.crop_bottom;
}

bool range_converts(const PicturePlan& plan) {
    return plan.video_range && plan.full_range && is_yuv(plan.format);
}

// The scaler's name of a matrix (BT.601's two names are one matrix to it).
const char* scaler_matrix_name(AVColorSpace matrix) {
    switch (matrix) {
    case AVCOL_SPC_BT709:
        return "bt709";
    case AVCOL_SPC_SMPTE240M:
        return "smpte240m";
    case AVCOL_SPC_FCC:
        return "fcc";
    case AVCOL_SPC_BT2020_NCL:
    case AVCOL_SPC_BT2020_CL:
        return "bt2020";
    default:
        return "bt601";
    }
}

bool yuv_out(const PicturePlan& plan) {
    return plan.out_format == AV_PIX_FMT_NONE ? is_yuv(plan.format) : is_yuv(plan.out_format);
}

// Whether YUV pictures go out with another matrix than they came with.
bool matrix_converts(const PicturePlan& plan) {
    if (plan.out_matrix == AVCOL_SPC_UNSPECIFIED || !is_yuv(plan.format) || !yuv_out(plan)) return false;
    return std::strcmp(scaler_matrix_name(matrix_as_read(plan.matrix, plan.height)),
                       scaler_matrix_name(plan.out_matrix)) != 0;
}

// The colour converter's name of a matrix; null for one it does not convert.
const char* converter_matrix_name(AVColorSpace matrix) {
    switch (matrix) {
    case AVCOL_SPC_BT709:
        return "bt709";
    case AVCOL_SPC_BT470BG:
        return "bt470bg";
    case AVCOL_SPC_SMPTE170M:
        return "smpte170m";
    case AVCOL_SPC_SMPTE240M:
        return "smpte240m";
    case AVCOL_SPC_FCC:
        return "fcc";
    case AVCOL_SPC_BT2020_NCL:
        return "bt2020ncl";
    default:
        return nullptr;
    }
}

// Whether the colour converter works on pictures of `format`: planar YUV of 8, 10 or 12 bits.
bool converter_takes(AVPixelFormat format) {
    switch (format) {
    case AV_PIX_FMT_YUV420P:
    case AV_PIX_FMT_YUV422P:
    case AV_PIX_FMT_YUV444P:
    case AV_PIX_FMT_YUV420P10:
    case AV_PIX_FMT_YUV422P10:
    case AV_PIX_FMT_YUV444P10:
    case AV_PIX_FMT_YUV420P12:
    case AV_PIX_FMT_YUV422P12:
    case AV_PIX_FMT_YUV444P12:
        return true;
    default:
        return false;
    }
}

// The matrix the colour converter gives the plan's pictures after scaling; null when it has no matrix to
// change or cannot (the scaler then changes it). It works in the output's few pixels, where the scaler goes
// by way of RGB at the source's size, ten times the cost of the scaling itself.
const char* matrix_for_converter(const PicturePlan& plan) {
    if (!matrix_converts(plan) || !converter_takes(plan.out_format) ||
        !converter_matrix_name(matrix_as_read(plan.matrix, plan.height)))
        return nullptr;
    return converter_matrix_name(plan.out_matrix);
}

// Hundredths as a decimal number, written without the locale (a filter option never reads "10,00").
std::string hundredths(int value) {
    const int fraction = value % 100;
    return number(value / 100) + "." + (fraction < 10 ? "0" : "") + number(fraction);
}

// The tone mapper's curve. Mobius keeps every level below its knee as it is and bends only the highlights:
// a chart of standard colours filmed in PQ or HLG comes back within 2 % (PQ) and 8 % (HLG) of the standard
// chart's brightness, where hable darkens the whole picture by more than a quarter.
constexpr const char* tone_curve = "mobius";
// The light the tone mapper counts in: 1.0 is this many nits, where HDR video keeps the white of paper
// (203 nits, or 75 % of the HLG signal), so that it becomes the standard picture's white and only what
// shines brighter is bent.
constexpr int standard_white_nits = 203;

// From the scaled HDR picture to standard light: into linear light (floating point, as the tone mapper
// takes it), BT.2020 primaries to BT.709, the highlights bent down to the standard white, then BT.709's
// transfer with the output's matrix in the video range. Every value comes from the plan's numbers.
std::string tone_map_chain(const PicturePlan& plan) {
    const PictureLight light = light_of_transfer(plan.transfer);
    const AVColorSpace in_matrix = matrix_as_read(plan.matrix, plan.height);
    const char* zimg_in_matrix = in_matrix == AVCOL_SPC_BT2020_CL    ? "2020_cl"
                                 : in_matrix == AVCOL_SPC_BT709      ? "709"
                                 : in_matrix == AVCOL_SPC_BT2020_NCL ? "2020_ncl"
                                                                     : "170m";
    // HDR pictures that state no primaries are BT.2020 ones: no camera makes PQ or HLG in another gamut.
    const char* zimg_in_primaries = plan.primaries == AVCOL_PRI_BT709      ? "709"
                                    : plan.primaries == AVCOL_PRI_SMPTE432 ? "smpte432"
                                                                           : "2020";
    const AVColorSpace out = plan.out_matrix == AVCOL_SPC_UNSPECIFIED ? AVCOL_SPC_BT709 : plan.out_matrix;
    const int peak = peak_nits_for_tone_mapping(light, plan.brightness);
    return std::string("zscale=tin=") + (light == PictureLight::pq ? "smpte2084" : "arib-std-b67") +
           ":min=" + zimg_in_matrix + ":pin=" + zimg_in_primaries +
           ":rin=" + (plan.full_range ? "full" : "limited") + ":t=linear:npl=" + number(standard_white_nits) +
           ",format=pix_fmts=gbrpf32le,zscale=p=709,tonemap=tonemap=" + tone_curve +
           ":desat=0:peak=" + hundredths(peak * 100 / standard_white_nits) +
           ",zscale=t=709:m=" + (out == AVCOL_SPC_BT709 ? "709" : "170m") + ":r=limited";
}

// Whether the plan leaves every picture as it is.
bool does_nothing(const PicturePlan& plan) {
    int width = 0, height = 0;
    shown_size(plan, &width, &height);
    const bool same_size = (plan.scaled_width == 0 || plan.scaled_width == width) &&
                           (plan.scaled_height == 0 || plan.scaled_height == height);
    const bool same_format = plan.out_format == AV_PIX_FMT_NONE || plan.out_format == plan.format;
    return plan.subtitles.file.empty() && plan.deinterlace == Deinterlace::none && plan.turn.none() &&
           !plan.crop_top && !plan.crop_bottom && !plan.crop_left && !plan.crop_right && same_size &&
           !plan.pad_top && !plan.pad_bottom && !plan.pad_left && !plan.pad_right && same_format &&
           !range_converts(plan) && !matrix_converts(plan) && !tone_maps(plan);
}

// The filter chain between the graph's source and sink, in the order the picture goes through it. Fields
// are rows of the stored picture, so the deinterlacer sees it before it is turned.
std::string filter_chain(const PicturePlan& plan) {
    std::string chain;
    const auto add = [&chain](const std::string& filter) {
        if (!chain.empty()) chain += ',';
        chain += filter;
    };
    if (plan.deinterlace != Deinterlace::none)
        add(std::string("bwdif=mode=send_frame:parity=auto:deint=") +
            (plan.deinterlace == Deinterlace::all ? "all" : "interlaced"));
    const PictureTurn& turn = plan.turn;
    if (turn.transpose) {
        static const char* const directions[] = {"cclock_flip", "clock", "cclock", "clock_flip"};
        add(std::string("transpose=dir=") + directions[(turn.hflip ? 1 : 0) + (turn.vflip ? 2 : 0)]);
    } else {
        if (turn.hflip) add("hflip");
        if (turn.vflip) add("vflip");
    }
    int width = 0, height = 0;
    shown_size(plan, &width, &height);
    if (plan.crop_top || plan.crop_bottom || plan.crop_left || plan.crop_right)
        add("crop=w=" + number(width) + ":h=" + number(height) + ":x=" + number(plan.crop_left) +
            ":y=" + number(plan.crop_top) + ":exact=1");
    const int scaled_width = plan.scaled_width > 0 ? plan.scaled_width : width;
    const int scaled_height = plan.scaled_height > 0 ? plan.scaled_height : height;
    // HDR pictures are scaled to the output's size first: the tone mapper's floating-point work is the
    // path's costliest step, and it then works on the fewest pixels.
    const bool tone_map = tone_maps(plan);
    const char* converter_matrix = tone_map ? nullptr : matrix_for_converter(plan);
    if (scaled_width != width || scaled_height != height || plan.out_format != AV_PIX_FMT_NONE ||
        range_converts(plan) || matrix_converts(plan) || tone_map) {
        std::string scale = "scale=w=" + number(scaled_width) + ":h=" + number(scaled_height) +
                            ":flags=" + number(plan.scaler_flags);
        // Full-range sources are converted into the video range, not merely relabelled.
        if (is_yuv(plan.format)) scale += plan.full_range ? ":in_range=full" : ":in_range=limited";
        if (tone_map) {
            // The range and the matrix are the tone mapper's to convert; the scaler keeps the picture's own.
            if (is_yuv(plan.format)) scale += plan.full_range ? ":out_range=full" : ":out_range=limited";
        } else {
            if (plan.video_range) scale += ":out_range=limited";
            if (matrix_converts(plan) && !converter_matrix)
                scale += std::string(":in_color_matrix=") +
                         scaler_matrix_name(matrix_as_read(plan.matrix, plan.height)) +
                         ":out_color_matrix=" + scaler_matrix_name(plan.out_matrix);
        }
        add(scale);
    }
    if (tone_map) add(tone_map_chain(plan));
    const AVPixelFormat out_format =
        plan.out_format == AV_PIX_FMT_NONE && tone_map ? AV_PIX_FMT_YUV420P : plan.out_format;
    if (out_format != AV_PIX_FMT_NONE)
        if (const char* name = av_get_pix_fmt_name(out_format)) add(std::string("format=pix_fmts=") + name);
    if (converter_matrix) {
        // Only the matrix changes: primaries and transfer stay as they are, the range is the output's.
        const char* range = plan.video_range || !plan.full_range ? "tv" : "pc";
        add(std::string("colorspace=ispace=") +
            converter_matrix_name(matrix_as_read(plan.matrix, plan.height)) + ":space=" + converter_matrix +
            ":iprimaries=bt709:primaries=bt709:itrc=bt709:trc=bt709:irange=" + range + ":range=" + range +
            ":fast=1");
    }
    if (chain.empty()) add("null");
    return chain;
}

// The libass filter counts a file's subtitle streams among themselves: the place of `stream_index` among
// them, or -1 with the reason when the file cannot be read or the stream is no subtitle stream.
int subtitle_ordinal(const std::string& path, int stream_index, std::string* reason) {
    AVFormatContext* raw = nullptr;
    if (avformat_open_input(&raw, path.c_str(), nullptr, nullptr) < 0) {
        *reason = "the subtitle file cannot be read";
        return -1;
    }
    InputContextPtr input(raw);
    if (stream_index < 0 || stream_index >= int(input->nb_streams) ||
        input->streams[stream_index]->codecpar->codec_type != AVMEDIA_TYPE_SUBTITLE) {
        *reason = "the file holds no such subtitle track";
        return -1;
    }
    int ordinal = 0;
    for (int i = 0; i < stream_index; ++i)
        if (input->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_SUBTITLE) ++ordinal;
    return ordinal;
}

// The libass filter for the plan's text subtitles, drawn from stream `stream_index` of `file`, its options
// set one by one (a file name never becomes part of a filter description). Null with the reason when it
// cannot be made.
AVFilterContext* text_subtitle_filter(AVFilterGraph* graph, const PicturePlan& plan, const std::string& file,
                                      int stream_index, std::string* reason) {
    const int ordinal = subtitle_ordinal(file, stream_index, reason);
    if (ordinal < 0) return nullptr;
    const AVFilter* filter = avfilter_get_by_name("subtitles");
    AVFilterContext* context = filter ? avfilter_graph_alloc_filter(graph, filter, "subtitles") : nullptr;
    if (!context) {
        *reason = "this system's libavfilter cannot draw text subtitles";
        return nullptr;
    }
    int shown_width = 0, shown_height = 0;
    shown_size(plan, &shown_width, &shown_height);
    const std::string original = number(shown_width) + "x" + number(shown_height);
    constexpr int in_filter = AV_OPT_SEARCH_CHILDREN;
    if (av_opt_set(context, "filename", file.c_str(), in_filter) < 0 ||
        av_opt_set_int(context, "stream_index", ordinal, in_filter) < 0 ||
        av_opt_set(context, "original_size", original.c_str(), in_filter) < 0 ||
        avfilter_init_str(context, nullptr) < 0) {
        *reason = "the subtitles cannot be read";
        return nullptr;
    }
    return context;
}

} // namespace

void describe_source_picture(PicturePlan* plan, const AVFrame* picture) {
    plan->width = picture->width;
    plan->height = picture->height;
    plan->format = AVPixelFormat(picture->format);
    plan->sample_aspect = plausible_pixel_aspect(picture->sample_aspect_ratio);
    plan->full_range = picture->color_range == AVCOL_RANGE_JPEG || is_full_range_format(plan->format);
    plan->matrix = picture->colorspace;
    plan->primaries = picture->color_primaries;
    plan->transfer = picture->color_trc;
    plan->brightness = stated_brightness_of_picture(picture);
}

bool tone_maps(const PicturePlan& plan) {
    return plan.standard_light && light_of_transfer(plan.transfer) != PictureLight::standard;
}

bool PicturePath::open(const PicturePlan& plan, std::string* error) {
    close();
    m_plan = plan;
    const auto fail = [error](std::string reason) {
        if (error) *error = std::move(reason);
        return false;
    };
    int shown_width = 0, shown_height = 0;
    shown_size(plan, &shown_width, &shown_height);
    if (plan.width <= 0 || plan.height <= 0 || shown_width <= 0 || shown_height <= 0 ||
        !av_pix_fmt_desc_get(plan.format))
        return fail("no picture size or pixel format to work with");
    m_subtitles_failed = false;
    m_subtitle_shift = av_rescale_q(plan.subtitles.clock_shift_us, AV_TIME_BASE_Q, plan.time_base);
    if (does_nothing(plan)) {
        m_open = true;
        return true;
    }
    if (!plan.subtitles.file.empty()) {
        // Read once for as long as the same subtitles are asked for: the preview opens the path anew at
        // every seek.
        const std::string key =
            plan.subtitles.file + "\n" + number(plan.subtitles.stream_index) +
            (plan.subtitles.pictures ? "\npictures " + number(shown_width) + "x" + number(shown_height)
                                     : "\ntext");
        if (key != m_subtitles_read) {
            m_subtitles_read.clear();
            std::string reason;
            const bool read = plan.subtitles.pictures
                                  ? m_subtitle_pictures.load(plan.subtitles.file, plan.subtitles.stream_index,
                                                             shown_width, shown_height, &reason)
                                  : m_text_subtitles.load(plan.subtitles.file, plan.subtitles.stream_index,
                                                          TextSubtitleBounds{}, &reason);
            if (!read) {
                m_subtitles_failed = true;
                return fail(reason);
            }
            if (!plan.subtitles.pictures)
                for (const std::string& warning : m_text_subtitles.warnings())
                    std::fprintf(stderr, "%s\n", warning.c_str());
            m_subtitles_read = key;
        }
    }

    m_graph.reset(avfilter_graph_alloc());
    if (!m_graph) return fail("out of memory");
    m_graph->nb_threads = plan.threads;
    // Converters the graph inserts itself (for a deinterlacer that takes other formats) scale as well.
    av_opt_set(m_graph.get(), "scale_sws_opts", ("flags=" + number(plan.scaler_flags)).c_str(), 0);
    const AVRational aspect =
        plan.sample_aspect.num > 0 && plan.sample_aspect.den > 0 ? plan.sample_aspect : AVRational{1, 1};
    const std::string source_arguments =
        "video_size=" + number(plan.width) + "x" + number(plan.height) +
        ":pix_fmt=" + av_get_pix_fmt_name(plan.format) + ":time_base=" + number(plan.time_base.num) + "/" +
        number(plan.time_base.den) + ":pixel_aspect=" + number(aspect.num) + "/" + number(aspect.den);
    int result = avfilter_graph_create_filter(&m_source, avfilter_get_by_name("buffer"), "in",
                                              source_arguments.c_str(), nullptr, m_graph.get());
    if (result >= 0)
        result = avfilter_graph_create_filter(&m_sink, avfilter_get_by_name("buffersink"), "out", nullptr,
                                              nullptr, m_graph.get());
    if (result < 0) return fail("cannot make the picture path's ends");
    // Text subtitles are the chain's last step, drawn on the picture at its output size.
    AVFilterContext* chain_end = m_sink;
    if (!plan.subtitles.file.empty() && !plan.subtitles.pictures) {
        std::string reason;
        chain_end = text_subtitle_filter(m_graph.get(), plan, m_text_subtitles.file(),
                                         m_text_subtitles.stream_index(), &reason);
        if (!chain_end || avfilter_link(chain_end, 0, m_sink, 0) < 0) {
            close();
            m_subtitles_failed = true;
            return fail(reason.empty() ? "cannot draw the subtitles" : reason);
        }
    }

    AVFilterInOut* outputs = avfilter_inout_alloc(); // the source's pad, feeding the chain
    AVFilterInOut* inputs = avfilter_inout_alloc();  // the sink's pad, fed by the chain
    if (outputs && inputs) {
        outputs->name = av_strdup("in");
        outputs->filter_ctx = m_source;
        inputs->name = av_strdup("out");
        inputs->filter_ctx = chain_end;
        const std::string chain = filter_chain(plan);
        result = avfilter_graph_parse_ptr(m_graph.get(), chain.c_str(), &inputs, &outputs, nullptr);
        if (result >= 0) result = avfilter_graph_config(m_graph.get(), nullptr);
    } else {
        result = AVERROR(ENOMEM);
    }
    avfilter_inout_free(&inputs);
    avfilter_inout_free(&outputs);
    if (result < 0) {
        char text[AV_ERROR_MAX_STRING_SIZE] = {};
        av_strerror(result, text, sizeof text);
        close();
        return fail(std::string("cannot make the picture path: ") + text);
    }
    m_open = true;
    return true;
}

bool PicturePath::takes(const AVFrame* picture) const {
    if (!m_open || !picture) return false;
    const bool full_range =
        picture->color_range == AVCOL_RANGE_JPEG || is_full_range_format(AVPixelFormat(picture->format));
    return picture->width == m_plan.width && picture->height == m_plan.height &&
           picture->format == m_plan.format && full_range == m_plan.full_range &&
           light_of_transfer(picture->color_trc) == light_of_transfer(m_plan.transfer);
}

int PicturePath::send(const AVFrame* picture) {
    if (!m_open || m_ended) return AVERROR_EOF;
    if (!m_graph) {
        if (!picture) {
            m_ended = true;
            return 0;
        }
        if (m_waiting) return AVERROR(EAGAIN);
        m_waiting.reset(av_frame_alloc());
        if (!m_waiting) return AVERROR(ENOMEM);
        const int result = av_frame_ref(m_waiting.get(), picture);
        if (result < 0) m_waiting.reset();
        return result;
    }
    if (!picture) {
        m_ended = true;
        return av_buffersrc_add_frame_flags(m_source, nullptr, 0);
    }
    if (m_subtitle_shift == 0 || picture->pts == AV_NOPTS_VALUE)
        return av_buffersrc_write_frame(m_source, picture);
    // The subtitles are drawn at each picture's time on their own file's clock; receive() moves it back.
    FramePtr shifted(av_frame_clone(picture));
    if (!shifted) return AVERROR(ENOMEM);
    shifted->pts += m_subtitle_shift;
    return av_buffersrc_write_frame(m_source, shifted.get());
}

int PicturePath::receive(AVFrame* out) {
    av_frame_unref(out);
    if (!m_open) return AVERROR_EOF;
    if (!m_graph) {
        if (!m_waiting) return m_ended ? AVERROR_EOF : AVERROR(EAGAIN);
        av_frame_move_ref(out, m_waiting.get());
        m_waiting.reset();
        return 0;
    }
    const int result = av_buffersink_get_frame(m_sink, out);
    if (result < 0) return result;
    // A deinterlacer counts in half its input's ticks (it could give a picture per field): the picture
    // leaves in the ticks it came in.
    if (out->pts != AV_NOPTS_VALUE)
        out->pts = av_rescale_q(out->pts, av_buffersink_get_time_base(m_sink), m_plan.time_base);
    const bool burns_pictures = !m_plan.subtitles.file.empty() && m_plan.subtitles.pictures;
    if (burns_pictures && m_subtitle_pictures.event_count() > 0 && out->pts != AV_NOPTS_VALUE &&
        av_frame_make_writable(out) >= 0)
        m_subtitle_pictures.draw(out, av_rescale_q(out->pts, m_plan.time_base, AV_TIME_BASE_Q));
    if (out->pts != AV_NOPTS_VALUE) out->pts -= m_subtitle_shift;
    if (!has_bands(m_plan)) return 0;
    FramePtr framed = add_bands(out, m_plan);
    av_frame_unref(out);
    if (!framed) return AVERROR(ENOMEM);
    av_frame_move_ref(out, framed.get());
    return 0;
}

void PicturePath::close() {
    // The subtitles read stay for the next open, which mostly asks for the same ones (the preview's seeks).
    m_graph.reset();
    m_source = m_sink = nullptr;
    m_waiting.reset();
    m_open = m_ended = false;
}
