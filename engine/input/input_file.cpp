#include "engine/input/input_file.h"
#include "engine/options/option_copy.h"
#include "engine/options/option_handlers.h"
#include "engine/picture/picture_fit.h"
#include "engine/picture/picture_turn.h"
#include "engine/picture/stated_pixel_aspect.h"
#include "engine/input/source_span.h"

extern "C" {
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

void print_open_error(const char* name, int error) {
    switch (error) {
    case AVERROR(ENOENT):
        std::fprintf(stderr, "%s: no such file or directory\n", name);
        break;
    case AVERROR(EIO):
        std::fprintf(stderr,
                     "%s: I/O error occured\nUsually that means that input file is truncated and/or "
                     "corrupted.\n",
                     name);
        break;
    case AVERROR(ENOMEM):
        std::fprintf(stderr, "%s: memory allocation error occured\n", name);
        break;
    case AVERROR(EINVAL):
    case AVERROR_INVALIDDATA:
        std::fprintf(stderr, "%s: Error while parsing header\n", name);
        break;
    case AVERROR(EDOM):
        std::fprintf(stderr,
                     "%s: Incorrect image filename syntax.\nUse '%%d' to specify the image number:\n"
                     "  for img1.jpg, img2.jpg, ..., use 'img%%d.jpg';\n"
                     "  for img001.jpg, img002.jpg, ..., use 'img%%03d.jpg'.\n",
                     name);
        break;
    case AVERROR(EILSEQ):
    case AVERROR_DEMUXER_NOT_FOUND:
        std::fprintf(stderr, "%s: Unknown format\n", name);
        break;
    default:
        std::fprintf(stderr, "%s: Error while opening file\n", name);
        break;
    }
}

const AVCodec* find_codec(const char* name, int media_type, int encoder) {
    if (!name) return nullptr;
    const AVCodec* codec = nullptr;
    if (encoder) {
        codec = avcodec_find_encoder_by_name(name);
        // The FAAC library is not part of the system's FFmpeg; its native AAC-LC encoder stands in.
        if (!codec && std::strcmp(name, "libfaac") == 0) codec = avcodec_find_encoder_by_name("aac");
    } else {
        codec = avcodec_find_decoder_by_name(name);
    }
    if (!codec) {
        engine_log(nullptr, 0, "Unknown codec '%s'\n", name);
        ++engine.setup_errors;
        return nullptr;
    }
    if (codec->type != media_type) {
        engine_log(nullptr, 0, "Invalid codec type '%s'\n", name);
        ++engine.setup_errors;
        return nullptr;
    }
    return codec;
}

AVCodecID find_codec_id(const char* name, int media_type, int encoder) {
    const AVCodec* codec = find_codec(name, media_type, encoder);
    return codec ? codec->id : AV_CODEC_ID_NONE;
}

AVRational codec_time_base(const AVStream* stream) {
    const AVRational rate = stream->avg_frame_rate;
    if (rate.num > 0 && rate.den > 0) return av_inv_q(rate);
    return stream->time_base;
}

int codec_thread_count() {
    return engine.settings.threads_given ? engine.settings.threads : host_hooks.default_threads;
}

namespace {

// The capture parameters a raw or device demuxer takes as options; only those the forced format has are
// passed, so that ordinary files are opened exactly as the library probes them.
DictPtr capture_parameters(const AVInputFormat* format) {
    AVDictionary* raw = nullptr;
    if (format && format->priv_class) {
        const EngineSettings& s = engine.settings;
        const AVClass* cls = format->priv_class;
        auto has = [&](const char* name) {
            return av_opt_find(&cls, name, nullptr, 0, AV_OPT_SEARCH_FAKE_OBJ) != nullptr;
        };
        const int width = s.s.width + s.padleft + s.padright;
        const int height = s.s.height + s.padtop + s.padbottom;
        if (has("framerate") && s.r.num > 0 && s.r.den > 0)
            av_dict_set(&raw, "framerate", (std::to_string(s.r.num) + "/" + std::to_string(s.r.den)).c_str(),
                        0);
        if (has("sample_rate") && s.ar > 0) av_dict_set_int(&raw, "sample_rate", s.ar, 0);
        if (has("channels") && s.ac > 0) av_dict_set_int(&raw, "channels", s.ac, 0);
        if (has("video_size") && width > 0 && height > 0)
            av_dict_set(&raw, "video_size", (std::to_string(width) + "x" + std::to_string(height)).c_str(),
                        0);
        if (has("pixel_format") && s.pix_fmt >= 0) {
            if (const char* pix = av_get_pix_fmt_name(AVPixelFormat(s.pix_fmt)))
                av_dict_set(&raw, "pixel_format", pix, 0);
        }
        if (has("channel") && s.vc) av_dict_set_int(&raw, "channel", s.vc, 0);
        if (has("standard") && s.tvstd) av_dict_set(&raw, "standard", s.tvstd->c_str(), 0);
    }
    return DictPtr(raw);
}

// An input that cannot be opened is the run's failure, said as its last line: a run whose only source is
// unreadable must not end as if no source had been given.
void keep_open_failure(const char* name, int error) {
    note_failure_stage(FailureStage::source_open, error);
    if (!engine.failure_reason.empty()) return;
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(error, text, sizeof text);
    engine.failure_reason = std::string("the source ") + name + " cannot be opened (" + text + ")";
}

// The frame-rate notice of an input video stream whose codec rate and container rate differ.
void compare_frame_rates(int index, const AVStream* stream) {
    const AVRational tb = codec_time_base(stream);
    const AVRational fr = stream->r_frame_rate;
    if ((tb.den != fr.num || tb.num != fr.den) && engine.settings.v >= 0 && tb.num && fr.den)
        std::fprintf(stderr,
                     "\nSeems stream %d codec frame rate differs from container frame rate: %2.2f (%d/%d) -> "
                     "%2.2f (%d/%d)\n",
                     index, double(tb.den) / tb.num, tb.den, tb.num, double(fr.num) / fr.den, fr.num, fr.den);
}

// Makes the decoder context of one stream and takes the stream's parameters into the settings. Only the
// input's picture (`main_video`) sets the picture settings: cover art and image attachments are streams of
// the video kind too, and their rate is a clock's, not a picture rate.
CodecContextPtr prepare_stream(int index, AVStream* stream, const AVFormatContext* input, bool main_video) {
    EngineSettings& s = engine.settings;
    const AVCodecParameters* par = stream->codecpar;
    const AVCodec* decoder = nullptr;
    if (par->codec_type == AVMEDIA_TYPE_VIDEO && input->video_codec)
        decoder = input->video_codec;
    else if (par->codec_type == AVMEDIA_TYPE_AUDIO && input->audio_codec)
        decoder = input->audio_codec;
    else
        decoder = avcodec_find_decoder(par->codec_id);

    CodecContextPtr context(avcodec_alloc_context3(decoder));
    if (!context || avcodec_parameters_to_context(context.get(), par) < 0) return nullptr;
    context->pkt_timebase = stream->time_base;
    context->thread_count = codec_thread_count();

    switch (par->codec_type) {
    case AVMEDIA_TYPE_AUDIO:
        copy_options(engine.codec_option_defaults[AVMEDIA_TYPE_AUDIO].get(), context.get(),
                     engine.codec_option_names[AVMEDIA_TYPE_AUDIO],
                     AV_OPT_FLAG_AUDIO_PARAM | AV_OPT_FLAG_DECODING_PARAM);
        s.ac = context->ch_layout.nb_channels;
        s.ar = context->sample_rate;
        if (s.an) stream->discard = AVDISCARD_ALL;
        break;
    case AVMEDIA_TYPE_VIDEO: {
        copy_options(engine.codec_option_defaults[AVMEDIA_TYPE_VIDEO].get(), context.get(),
                     engine.codec_option_names[AVMEDIA_TYPE_VIDEO],
                     AV_OPT_FLAG_VIDEO_PARAM | AV_OPT_FLAG_DECODING_PARAM);
        const AVRational rate = stream_frame_rate(stream);
        if (rate.num > 0) context->framerate = rate;
        if (!main_video) break;
        // Size and shape are those of the picture as it is meant to be seen: turned by its display matrix,
        // its pixels square unless the stream says otherwise.
        const PictureTurn turn = picture_turn_of_stream(stream);
        turned_size(turn, context->width, context->height, &s.s.width, &s.s.height);
        const AVRational sar = plausible_pixel_aspect(context->sample_aspect_ratio);
        // The decoder keeps quiet about an H.264 header's absurd aspect; the header itself tells.
        const AVRational stated =
            context->sample_aspect_ratio.num > 0 ? context->sample_aspect_ratio : stated_pixel_aspect(par);
        if (stated.num > 0 && stated.den > 0 && plausible_pixel_aspect(stated).num == 0 && s.v >= 0)
            std::fprintf(stderr,
                         "Stream #%d states a pixel aspect of %d:%d, which no picture has; its pixels are "
                         "taken as square\n",
                         index, stated.num, stated.den);
        const double pixel = sar.num > 0 && sar.den > 0 ? av_q2d(sar) : 1.0;
        const double stored_shape = context->height > 0 ? pixel * context->width / context->height : 0.0;
        s.aspect = float(turn.transpose && stored_shape > 0 ? 1.0 / stored_shape : stored_shape);
        s.pix_fmt = context->pix_fmt;
        compare_frame_rates(index, stream);
        // A stream whose rate the demuxer does not know leaves the rate as it was rather than 0/0. Without
        // a rate of its own the output shows the source's pictures as a portable player can.
        if (rate.num > 0) s.r = player_frame_rate(rate, variable_frame_rate(stream));
        if (s.vn)
            stream->discard = AVDISCARD_ALL;
        else if (s.vdt)
            stream->discard = AVDiscard(s.vdt);
        break;
    }
    case AVMEDIA_TYPE_SUBTITLE:
        if (s.sn) stream->discard = AVDISCARD_ALL;
        break;
    default:
        break;
    }
    return context;
}

} // namespace

void open_input_file(const char* name) {
    EngineSettings& s = engine.settings;
    if (engine.input_files.size() >= size_t(max_files)) {
        std::fprintf(stderr, "Too many input files (at most %d)\n", max_files);
        ++engine.setup_errors;
        return;
    }
    if (std::strcmp(name, "-") == 0) name = "pipe:";
    if (std::strncmp(name, "pipe:", 5) == 0 || std::strcmp(name, "/dev/stdin") == 0)
        engine.reads_standard_input = 1;

    InputContextPtr prepared(avformat_alloc_context());
    if (!prepared) {
        print_open_error(name, AVERROR(ENOMEM));
        ++engine.setup_errors;
        return;
    }
    copy_options(engine.format_option_defaults.get(), prepared.get(), engine.default_option_names,
                 AV_OPT_FLAG_DECODING_PARAM);
    if (s.vcodec.name) {
        if (const AVCodec* codec = find_codec(s.vcodec.name->c_str(), AVMEDIA_TYPE_VIDEO, 0)) {
            prepared->video_codec_id = codec->id;
            prepared->video_codec = codec;
        }
    }
    // The old pgmyuv format is image2 reading PGM files that hold YUV planes.
    if (s.f_pgmyuv) prepared->video_codec_id = AV_CODEC_ID_PGMYUV;
    if (s.acodec.name) {
        if (const AVCodec* codec = find_codec(s.acodec.name->c_str(), AVMEDIA_TYPE_AUDIO, 0)) {
            prepared->audio_codec_id = codec->id;
            prepared->audio_codec = codec;
        }
    }

    DictPtr parameters = capture_parameters(s.forced_input_format);
    AVDictionary* raw_parameters = parameters.release();
    AVFormatContext* raw = prepared.release(); // the library frees it itself when the open fails
    const int opened = avformat_open_input(&raw, name, s.forced_input_format, &raw_parameters);
    parameters.reset(raw_parameters);
    InputContextPtr input(raw);
    if (opened < 0) {
        print_open_error(name, opened);
        keep_open_failure(name, opened);
        ++engine.setup_errors;
        return;
    }

    if (const int found = avformat_find_stream_info(input.get(), nullptr); found < 0 && s.v >= 0) {
        std::fprintf(stderr, "%s: could not find codec parameters\n", name);
        keep_open_failure(name, found);
        ++engine.setup_errors;
        return;
    }

    // Positions count from the first picture or sound, whatever time stamp the container starts at.
    int64_t timestamp = s.ss;
    const int64_t content_start = content_start_us(input.get());
    if (content_start != AV_NOPTS_VALUE) timestamp += content_start;
    const bool sought = s.ss != 0;
    if (sought) {
        if (av_seek_frame(input.get(), -1, timestamp, AVSEEK_FLAG_BACKWARD) < 0)
            std::fprintf(stderr, "%s: could not seek to position %0.3f\n", name,
                         double(timestamp) / 1000000.0);
        s.ss = 0;
    }

    InputFile file;
    const int main_video = main_video_stream(input.get());
    for (unsigned index = 0; index < input->nb_streams; ++index) {
        CodecContextPtr decoder =
            prepare_stream(int(index), input->streams[index], input.get(), int(index) == main_video);
        if (!decoder) {
            print_open_error(name, AVERROR(ENOMEM));
            ++engine.setup_errors;
            return;
        }
        file.decoders.push_back(std::move(decoder));
    }
    file.ts_offset = s.copyts ? s.itsoffset : s.itsoffset - timestamp;
    file.rate_emulation = s.re;
    file.loop_input = s.loop_input;
    if (sought) file.sought_start = file.ts_offset + timestamp;
    file.requested_start_us = timestamp - (content_start != AV_NOPTS_VALUE ? content_start : 0);
    file.context = std::move(input);
    engine.input_files.push_back(std::move(file));

    if (s.v >= 0)
        av_dump_format(engine.input_files.back().context.get(), int(engine.input_files.size() - 1), name, 0);

    s.forced_input_format = nullptr;
    s.forced_output_format = nullptr;
    s.f_pgmyuv = 0;
    s.vc = 0;
    s.re = 0;
}

void opt_input_file(const char* text) {
    open_input_file(text);
}
