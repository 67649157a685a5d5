// The streams of an output file: encoder choice, encoder context settings, codec choice and bitstream
// filter options.
#include "engine/input/input_file.h"
#include "engine/input/source_span.h"
#include "engine/options/option_copy.h"
#include "engine/options/option_handlers.h"
#include "engine/output/output_file.h"
#include "engine/picture/picture_light.h"

extern "C" {
#include <libavutil/pixdesc.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace {

bool has_name(const std::vector<std::string>& names, const char* name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// The stream is refused by the library, or the file already holds as many streams as the engine tracks.
AVStream* add_stream(OutputFile& output) {
    if (output.streams.size() >= size_t(max_streams_per_file)) {
        std::fprintf(stderr, "Too many streams in one output file (at most %d)\n", max_streams_per_file);
        ++engine.setup_errors;
        return nullptr;
    }
    AVStream* stream = avformat_new_stream(output.context.get(), nullptr);
    if (!stream) {
        std::fprintf(stderr, "Could not alloc stream\n");
        ++engine.setup_errors;
        return nullptr;
    }
    stream->id = int(output.context->nb_streams) - 1;
    return stream;
}

// The encoder for the next stream of `type`: the named one, else the format's default for the file name.
// A name that is no usable encoder gives none (the message says why); a stream copy needs none.
const AVCodec* choose_encoder(const AVFormatContext* output, AVMediaType type, const CodecChoice& choice,
                              bool guess_from_format) {
    if (choice.copy) return nullptr;
    if (choice.name) return find_codec(choice.name->c_str(), type, 1);
    if (!guess_from_format) return nullptr;
    const AVCodecID id = av_guess_codec(output->oformat, nullptr, output->url, nullptr, type);
    return id == AV_CODEC_ID_NONE ? nullptr : avcodec_find_encoder(id);
}

// An encoder context with the encoder's own defaults; without an encoder, an empty one of the right type
// so that the transcode can say the stream has no encoder.
CodecContextPtr make_encoder_context(const AVCodec* encoder, AVMediaType type) {
    CodecContextPtr context(avcodec_alloc_context3(encoder));
    if (!context) return nullptr;
    context->codec_type = type;
    if (encoder) context->codec_id = encoder->id;
    context->thread_count = codec_thread_count();
    return context;
}

void set_language(AVStream* stream, std::optional<std::string>& language) {
    if (!language) return;
    av_dict_set(&stream->metadata, "language", language->substr(0, 3).c_str(), 0);
    language.reset();
}

// Parses "start,end,q/start,end,q/..." into the context's override list. False on a syntax error.
bool parse_rc_override(AVCodecContext* context, const std::string& text) {
    std::vector<RcOverride> overrides;
    const char* p = text.c_str();
    while (p) {
        int start = 0, end = 0, q = 0;
        if (std::sscanf(p, "%d,%d,%d", &start, &end, &q) != 3) return false;
        RcOverride entry{};
        entry.start_frame = start;
        entry.end_frame = end;
        if (q > 0) {
            entry.qscale = q;
            entry.quality_factor = 1.0f;
        } else {
            entry.qscale = 0;
            entry.quality_factor = float(-q) / 100.0f;
        }
        overrides.push_back(entry);
        p = std::strchr(p, '/');
        if (p) ++p;
    }
    auto* list = static_cast<RcOverride*>(av_malloc_array(overrides.size(), sizeof(RcOverride)));
    if (!list) return false;
    std::copy(overrides.begin(), overrides.end(), list);
    av_freep(&context->rc_override);
    context->rc_override = list;
    context->rc_override_count = int(overrides.size());
    return true;
}

// A copy of a quantiser matrix for the encoder, which frees it itself. A matrix holding a zero coefficient
// (one that was not read completely) is not handed on: no encoder can use it.
uint16_t* matrix_for_encoder(const std::optional<QuantMatrix>& matrix) {
    if (!matrix || std::find(matrix->begin(), matrix->end(), 0) != matrix->end()) return nullptr;
    auto* copy = static_cast<uint16_t*>(av_malloc(sizeof(uint16_t) * 64));
    if (copy) std::copy(matrix->begin(), matrix->end(), copy);
    return copy;
}

// What the old generic video defaults gave the runs that rely on them: no B-frames unless asked for,
// and for libx264 nothing outside Constrained Baseline (players that decode only that need it) unless a
// run asks for CABAC with "coder" 1. The old defaults coded CAVLC, so a run without "coder" (the custom
// H.264 setting) gets Baseline too.
void apply_video_encoder_defaults(AVCodecContext* context) {
    if (!has_name(engine.codec_option_names[AVMEDIA_TYPE_VIDEO], "bf")) context->max_b_frames = 0;
    if (!context->codec || std::strcmp(context->codec->name, "libx264") != 0 || !context->priv_data) return;
    int64_t coder = -1;
    if (av_opt_get_int(context->priv_data, "coder", 0, &coder) < 0 || coder > 0) return;
    av_opt_set_int(context->priv_data, "coder", 0, 0);
    av_opt_set_int(context->priv_data, "8x8dct", 0, 0);
    av_opt_set_int(context->priv_data, "weightp", 0, 0);
    context->max_b_frames = 0;
}

bool lists_pixel_format(const AVCodec* encoder, int format) {
    for (const AVPixelFormat* p = encoder->pix_fmts; *p != AV_PIX_FMT_NONE; ++p)
        if (*p == format) return true;
    return false;
}

int nearest_sample_rate(const AVCodec* encoder, int requested) {
    if (!encoder || !encoder->supported_samplerates || !encoder->supported_samplerates[0]) return requested;
    int best = encoder->supported_samplerates[0];
    for (const int* rate = encoder->supported_samplerates; *rate; ++rate)
        if (std::abs(int64_t(*rate) - requested) < std::abs(int64_t(best) - requested)) best = *rate;
    return best;
}

// The steps every new stream begins with: an encoder context with `encoder`'s defaults (may be null), the
// stream added to the file, and the pending bitstream filter chain taken from `filters` (null: the type has
// none). Nothing when the context or the stream could not be made: the message is printed and the chain
// stays pending.
std::optional<OutputStream> begin_stream(OutputFile& output, const AVCodec* encoder, AVMediaType type,
                                         std::vector<BsfPtr>* filters) {
    CodecContextPtr context = make_encoder_context(encoder, type);
    if (!context) {
        std::fprintf(stderr, "Could not alloc stream\n");
        ++engine.setup_errors;
        return std::nullopt;
    }
    AVStream* stream = add_stream(output);
    if (!stream) return std::nullopt;

    OutputStream out;
    out.stream = stream;
    out.encoder = std::move(context);
    if (filters) {
        out.bitstream_filters = std::move(*filters);
        filters->clear();
    }
    return out;
}

// The next stream of this type starts from no choice again.
void clear_choice(int& disabled, CodecChoice& choice) {
    disabled = 0;
    choice.name.reset();
    choice.copy = 0;
}

} // namespace

AVRational nearest_frame_rate(AVRational requested, const AVRational* list) {
    AVRational best = list[0];
    AVRational best_error{2147483647, 1};
    for (const AVRational* p = list; p->den; ++p) {
        AVRational error = av_sub_q(requested, *p);
        error.num = std::abs(error.num);
        if (av_cmp_q(error, best_error) < 0) {
            best = *p;
            best_error = error;
        }
    }
    return best;
}

void new_video_stream(OutputFile& output) {
    EngineSettings& s = engine.settings;
    AVFormatContext* oc = output.context.get();
    const AVCodec* encoder = choose_encoder(oc, AVMEDIA_TYPE_VIDEO, s.vcodec, true);
    std::optional<OutputStream> started = begin_stream(output, encoder, AVMEDIA_TYPE_VIDEO, &s.vbsf);
    if (!started) return;
    OutputStream& out = *started;
    AVStream* stream = out.stream;
    AVCodecContext* c = out.encoder.get();
    AVCodecContext* video_defaults = engine.codec_option_defaults[AVMEDIA_TYPE_VIDEO].get();
    if (s.vtag) c->codec_tag = unsigned(s.vtag);
    if ((s.vglobal & 1) || (s.vglobal == 0 && (oc->oformat->flags & AVFMT_GLOBALHEADER))) {
        c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (video_defaults) video_defaults->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    if (s.vglobal & 2) {
        c->flags2 |= AV_CODEC_FLAG2_LOCAL_HEADER;
        if (video_defaults) video_defaults->flags2 |= AV_CODEC_FLAG2_LOCAL_HEADER;
    }

    if (s.vcodec.copy) {
        out.stream_copy = 1;
        output.streams.push_back(std::move(out));
        clear_choice(s.vn, s.vcodec);
        return;
    }

    copy_options(video_defaults, c, engine.codec_option_names[AVMEDIA_TYPE_VIDEO],
                 AV_OPT_FLAG_VIDEO_PARAM | AV_OPT_FLAG_ENCODING_PARAM);
    apply_private_codec_options(c);
    apply_video_encoder_defaults(c);

    AVRational rate = s.r;
    if (encoder && encoder->supported_framerates)
        rate = nearest_frame_rate(s.r, encoder->supported_framerates);
    c->time_base = av_inv_q(rate);
    c->framerate = rate;

    // A negative band was refused when it was given; it adds nothing here.
    c->width = s.s.width + std::max(0, s.padleft) + std::max(0, s.padright);
    c->height = s.s.height + std::max(0, s.padtop) + std::max(0, s.padbottom);
    // The pixels are square when the picture keeps its shape inside the frame; otherwise their aspect makes
    // the frame show the asked (or the source's) shape.
    if (s.keep_shape)
        c->sample_aspect_ratio = AVRational{1, 1};
    else if (s.aspect > 0 && c->width > 0 && c->height > 0)
        c->sample_aspect_ratio = av_d2q(double(s.aspect) * c->height / c->width, 255);
    else
        c->sample_aspect_ratio = AVRational{0, 1};
    stream->sample_aspect_ratio = c->sample_aspect_ratio;

    // Unless a pixel format is asked for, the output takes the one players decode: 8-bit 4:2:0, whatever
    // the source's depth, chroma layout or range.
    const int format = s.pix_fmt_asked ? s.pix_fmt : int(AV_PIX_FMT_YUV420P);
    c->pix_fmt = AVPixelFormat(format);
    if (encoder && encoder->pix_fmts && !lists_pixel_format(encoder, format)) c->pix_fmt = encoder->pix_fmts[0];
    if (const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(c->pix_fmt);
        desc && !(desc->flags & (AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL)) && desc->nb_components >= 3 &&
        std::strncmp(desc->name, "yuvj", 4) != 0)
        c->color_range = AVCOL_RANGE_MPEG;
    // The output says how its colours are meant (the stream's VUI, the MP4 colr box): players otherwise guess
    // by the size, and guess BT.601 for HD pictures that some cameras write. The picture path converts every
    // source into exactly this: standard light, BT.709 primaries, the matrix for the size.
    if (const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(c->pix_fmt);
        desc && !(desc->flags & (AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL)) && desc->nb_components >= 3) {
        c->color_primaries = AVCOL_PRI_BT709;
        c->color_trc = AVCOL_TRC_BT709;
        c->colorspace = output_matrix(c->height);
    }

    if (s.intra) c->gop_size = 0;
    if (s.qscale != 0 || s.sameq) {
        c->flags |= AV_CODEC_FLAG_QSCALE;
        c->global_quality = int(float(FF_QP2LAMBDA) * s.qscale);
    }
    c->intra_matrix = matrix_for_encoder(s.intra_matrix);
    c->inter_matrix = matrix_for_encoder(s.inter_matrix);
    c->max_qdiff = s.qdiff;
    if (c->priv_data && av_opt_find(c->priv_data, "rc_eq", nullptr, 0, 0))
        av_opt_set(c->priv_data, "rc_eq", s.rc_eq.c_str(), 0);

    if (s.rc_override && !parse_rc_override(c, *s.rc_override)) {
        std::fprintf(stderr, "error parsing rc_override\n");
        ++engine.setup_errors;
        output.streams.push_back(std::move(out));
        return;
    }
    // Unset is 0 for most encoders and -1 for libx264's own defaults.
    if (c->rc_initial_buffer_occupancy <= 0 && c->rc_buffer_size > 0)
        c->rc_initial_buffer_occupancy = c->rc_buffer_size * 3 / 4;
    // me_threshold has no counterpart in today's encoders; the setting is kept but reaches no encoder.
    c->intra_dc_precision = s.dc - 8;
    c->strict_std_compliance = s.strict;
    if (s.psnr) c->flags |= AV_CODEC_FLAG_PSNR;
    if (s.pass == 1)
        c->flags |= AV_CODEC_FLAG_PASS1;
    else if (s.pass)
        c->flags |= AV_CODEC_FLAG_PASS2;

    output.streams.push_back(std::move(out));
    clear_choice(s.vn, s.vcodec);
}

void new_audio_stream(OutputFile& output) {
    EngineSettings& s = engine.settings;
    AVFormatContext* oc = output.context.get();
    const AVCodec* encoder = choose_encoder(oc, AVMEDIA_TYPE_AUDIO, s.acodec, true);
    std::optional<OutputStream> started = begin_stream(output, encoder, AVMEDIA_TYPE_AUDIO, &s.absf);
    if (!started) return;
    OutputStream& out = *started;
    AVCodecContext* c = out.encoder.get();
    AVCodecContext* audio_defaults = engine.codec_option_defaults[AVMEDIA_TYPE_AUDIO].get();
    c->strict_std_compliance = s.strict;
    if (s.atag) c->codec_tag = unsigned(s.atag);
    if (oc->oformat->flags & AVFMT_GLOBALHEADER) {
        c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (audio_defaults) audio_defaults->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }

    int sample_rate = s.ar;
    if (s.acodec.copy) {
        out.stream_copy = 1;
    } else {
        copy_options(audio_defaults, c, engine.codec_option_names[AVMEDIA_TYPE_AUDIO],
                     AV_OPT_FLAG_AUDIO_PARAM | AV_OPT_FLAG_ENCODING_PARAM);
        apply_private_codec_options(c);
        if (s.aq > -99999.0f) {
            c->flags |= AV_CODEC_FLAG_QSCALE;
            c->global_quality = int(float(FF_QP2LAMBDA) * s.aq);
        }
        sample_rate = nearest_sample_rate(encoder, s.ar);
        // Audio reaches the encoder converted to its own sample format.
        if (encoder && encoder->sample_fmts) c->sample_fmt = encoder->sample_fmts[0];
    }
    av_channel_layout_uninit(&c->ch_layout);
    if (s.ac > 0) av_channel_layout_default(&c->ch_layout, s.ac);
    c->sample_rate = sample_rate;
    c->time_base = AVRational{1, sample_rate > 0 ? sample_rate : 1};
    set_language(out.stream, s.alang);

    output.streams.push_back(std::move(out));
    clear_choice(s.an, s.acodec);
}

void new_subtitle_stream(OutputFile& output) {
    EngineSettings& s = engine.settings;
    // Subtitles get an encoder only when one is named: the format's own guess is not used.
    const AVCodec* encoder = choose_encoder(output.context.get(), AVMEDIA_TYPE_SUBTITLE, s.scodec, false);
    std::optional<OutputStream> started = begin_stream(output, encoder, AVMEDIA_TYPE_SUBTITLE, nullptr);
    if (!started) return;
    OutputStream& out = *started;
    AVCodecContext* c = out.encoder.get();
    c->thread_count = 1;
    if (s.scodec.copy) {
        out.stream_copy = 1;
    } else {
        copy_options(engine.codec_option_defaults[AVMEDIA_TYPE_SUBTITLE].get(), c,
                     engine.codec_option_names[AVMEDIA_TYPE_SUBTITLE],
                     AV_OPT_FLAG_SUBTITLE_PARAM | AV_OPT_FLAG_ENCODING_PARAM);
        apply_private_codec_options(c);
    }
    set_language(out.stream, s.slang);
    output.streams.push_back(std::move(out));
    clear_choice(s.sn, s.scodec);
}

void select_codec(int media_type, const char* text) {
    EngineSettings& s = engine.settings;
    CodecChoice& choice = media_type == AVMEDIA_TYPE_VIDEO   ? s.vcodec
                          : media_type == AVMEDIA_TYPE_AUDIO ? s.acodec
                                                             : s.scodec;
    choice.name.reset();
    if (std::strcmp(text, "copy") == 0)
        choice.copy = 1;
    else
        choice.name = std::string(text);
}

void append_bitstream_filter(std::vector<BsfPtr>& chain, const char* text) {
    const AVBitStreamFilter* filter = av_bsf_get_by_name(text);
    AVBSFContext* raw = nullptr;
    if (!filter || av_bsf_alloc(filter, &raw) < 0) {
        std::fprintf(stderr, "Unknown bitstream filter %s\n", text);
        ++engine.setup_errors;
        return;
    }
    chain.emplace_back(raw);
}

InputMediaTypes find_input_media_types() {
    InputMediaTypes types;
    for (const InputFile& file : engine.input_files)
        for (unsigned i = 0; i < file.context->nb_streams; ++i) {
            switch (file.context->streams[i]->codecpar->codec_type) {
            case AVMEDIA_TYPE_VIDEO:
                if (is_content_stream(file.context->streams[i]))
                    types.has_video = 1;
                else
                    types.has_still_picture = 1;
                break;
            case AVMEDIA_TYPE_AUDIO:
                types.has_audio = 1;
                break;
            case AVMEDIA_TYPE_SUBTITLE:
                types.has_subtitle = 1;
                break;
            default:
                break;
            }
        }
    return types;
}

void opt_video_codec(const char* text) {
    select_codec(AVMEDIA_TYPE_VIDEO, text);
}
void opt_audio_codec(const char* text) {
    select_codec(AVMEDIA_TYPE_AUDIO, text);
}
void opt_subtitle_codec(const char* text) {
    select_codec(AVMEDIA_TYPE_SUBTITLE, text);
}
void opt_video_bsf(const char* text) {
    append_bitstream_filter(engine.settings.vbsf, text);
}
void opt_audio_bsf(const char* text) {
    append_bitstream_filter(engine.settings.absf, text);
}

namespace {

OutputFile* last_output() {
    if (engine.output_files.empty()) {
        std::fprintf(stderr, "At least one output file must be specified\n");
        ++engine.setup_errors;
        return nullptr;
    }
    return &engine.output_files.back();
}

} // namespace

void opt_new_video_stream(const char*) {
    if (OutputFile* output = last_output()) new_video_stream(*output);
}
void opt_new_audio_stream(const char*) {
    if (OutputFile* output = last_output()) new_audio_stream(*output);
}
void opt_new_subtitle_stream(const char*) {
    if (OutputFile* output = last_output()) new_subtitle_stream(*output);
}
