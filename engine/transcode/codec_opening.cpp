#include "engine/transcode/codec_opening.h"

#include "engine/input/input_file.h"
#include "engine/picture/picture_fit.h"
#include "engine/picture/stated_pixel_aspect.h"

extern "C" {
#include <libavcodec/bsf.h>
#include <libavutil/opt.h>
}

#include <cerrno>
#include <climits>
#include <cstring>

namespace {

void set_default_layout(AVCodecContext* context, int channels) {
    av_channel_layout_uninit(&context->ch_layout);
    av_channel_layout_default(&context->ch_layout, channels);
}

bool sample_format_supported(const AVCodec* codec, AVSampleFormat format) {
    if (!codec->sample_fmts) return true;
    for (const AVSampleFormat* f = codec->sample_fmts; *f != AV_SAMPLE_FMT_NONE; ++f)
        if (*f == format) return true;
    return false;
}

// The encoder gets the engine's sample layout (s16) when it takes it, else the first format it lists; the
// FIFO output is converted into it just before encoding.
void choose_encoder_sample_format(AVCodecContext* encoder, const AVCodec* codec) {
    if (encoder->sample_fmt != AV_SAMPLE_FMT_NONE && sample_format_supported(codec, encoder->sample_fmt))
        return;
    if (sample_format_supported(codec, AV_SAMPLE_FMT_S16))
        encoder->sample_fmt = AV_SAMPLE_FMT_S16;
    else
        encoder->sample_fmt = codec->sample_fmts[0];
}

// Whether the encoder's format can state the picture's size. Some encoders (libxvid) take any size and
// write a header no decoder reads; the size is refused with the reason instead.
bool size_fits_encoder(const AVCodecContext* enc, const AVCodec* codec) {
    // MPEG-4 Part 2 stores each side of the picture in 13 bits.
    const int largest = enc->codec_id == AV_CODEC_ID_MPEG4 ? 8191 : INT_MAX;
    if (enc->width <= largest && enc->height <= largest) return true;
    note_failure("The %s encoder cannot write a picture of %dx%d: its format takes at most %d pixels a side",
                 codec->name, enc->width, enc->height, largest);
    return false;
}

SetupResult open_encoder(OutputStreamState& ost) {
    AVCodecContext* enc = ost.encoder;
    const AVCodec* codec = enc->codec ? enc->codec : avcodec_find_encoder(enc->codec_id);
    if (!codec || !av_codec_is_encoder(codec)) {
        note_failure("Unsupported codec for output stream #%d.%d", ost.output_file, ost.stream_index);
        return {1};
    }
    enc->thread_count = codec_thread_count();
    if (enc->codec_type == AVMEDIA_TYPE_AUDIO) {
        choose_encoder_sample_format(enc, codec);
        const int channels = codec_channels(enc);
        if (enc->ch_layout.order != AV_CHANNEL_ORDER_NATIVE && channels > 0)
            set_default_layout(enc, channels);
        if (!enc->time_base.num) enc->time_base = AVRational{1, enc->sample_rate > 0 ? enc->sample_rate : 1};
    } else if (enc->codec_type == AVMEDIA_TYPE_VIDEO) {
        if (!enc->framerate.num && enc->time_base.num) enc->framerate = av_inv_q(enc->time_base);
    } else if (enc->codec_type == AVMEDIA_TYPE_SUBTITLE) {
        if (!enc->time_base.num) enc->time_base = AV_TIME_BASE_Q;
    }
    if (enc->codec_type == AVMEDIA_TYPE_VIDEO && !size_fits_encoder(enc, codec)) return {1};
    if (avcodec_open2(enc, codec, nullptr) < 0) {
        note_failure(
            "Error while opening codec for output stream #%d.%d - maybe incorrect parameters such as "
            "bit_rate, rate, width or height",
            ost.output_file, ost.stream_index);
        return {1};
    }
    engine.header_bytes += enc->extradata_size;
    return {};
}

// An H.264 picture whose sequence header states a pixel aspect no picture has goes through a rewrite of that
// header to square pixels before it is decoded (the input's open said so): the decoder would drop its
// references at every picture and a stream of one key frame would give that frame alone. False when the
// rewrite is needed and cannot be made.
bool restate_absurd_pixel_aspect(InputStreamState& ist) {
    const AVRational stated = stated_pixel_aspect(ist.stream->codecpar);
    if (stated.num <= 0 || stated.den <= 0 || plausible_pixel_aspect(stated).num > 0) return true;
    const AVBitStreamFilter* filter = av_bsf_get_by_name("h264_metadata");
    AVBSFContext* raw = nullptr;
    if (!filter || av_bsf_alloc(filter, &raw) < 0) return false;
    ist.aspect_restatement.reset(raw);
    ist.restated.reset(av_packet_alloc());
    if (!ist.restated || avcodec_parameters_copy(raw->par_in, ist.stream->codecpar) < 0) return false;
    raw->time_base_in = ist.stream->time_base;
    return av_opt_set(raw->priv_data, "sample_aspect_ratio", "1/1", 0) >= 0 && av_bsf_init(raw) >= 0;
}

SetupResult open_decoder(InputStreamState& ist) {
    AVCodecContext* dec = ist.decoder;
    const AVCodec* codec = avcodec_find_decoder(dec->codec_id);
    if (!codec) {
        note_failure_stage(FailureStage::source_codec, AVERROR_DECODER_NOT_FOUND);
        note_failure("Unsupported codec (id=%d) for input stream #%d.%d", int(dec->codec_id), ist.input_file,
                     ist.stream_index);
        return {1};
    }
    dec->thread_count = codec_thread_count();
    dec->pkt_timebase = ist.stream->time_base;
    if (!restate_absurd_pixel_aspect(ist)) return {AVERROR(ENOMEM)};
    if (const int opened = avcodec_open2(dec, codec, nullptr); opened < 0) {
        note_failure_stage(FailureStage::source_codec, opened);
        note_failure("Error while opening codec for input stream #%d.%d", ist.input_file, ist.stream_index);
        return {1};
    }
    return {};
}

// A text subtitle encoder takes the style header its source decoder makes when it opens, so that decoder
// opens first.
SetupResult open_subtitle_source(TranscodeRun& run, OutputStreamState& ost) {
    InputStreamState& source = run.inputs[ost.source_stream];
    if (!source.decoder || avcodec_is_open(source.decoder)) return {};
    if (SetupResult r = open_decoder(source); r.failed()) return r;
    const AVCodecContext* dec = source.decoder;
    if (dec->subtitle_header && dec->subtitle_header_size > 0 && !ost.encoder->subtitle_header) {
        ost.encoder->subtitle_header =
            static_cast<uint8_t*>(av_mallocz(size_t(dec->subtitle_header_size) + 1));
        if (!ost.encoder->subtitle_header) return {AVERROR(ENOMEM)};
        std::memcpy(ost.encoder->subtitle_header, dec->subtitle_header, size_t(dec->subtitle_header_size));
        ost.encoder->subtitle_header_size = dec->subtitle_header_size;
    }
    return {};
}

} // namespace

SetupResult open_codecs(TranscodeRun& run) {
    for (OutputStreamState& ost : run.outputs) {
        if (!ost.needs_encoding) continue;
        if (ost.encoder->codec_type == AVMEDIA_TYPE_SUBTITLE)
            if (SetupResult r = open_subtitle_source(run, ost); r.failed()) return r;
        if (SetupResult r = open_encoder(ost); r.failed()) return r;
    }
    for (InputStreamState& ist : run.inputs) {
        if (!ist.needs_decoding || avcodec_is_open(ist.decoder)) continue;
        if (SetupResult r = open_decoder(ist); r.failed()) return r;
    }
    return {};
}
