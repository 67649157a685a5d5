// Everything the transcode does before its main loop, in order: run state, stream mapping
// (stream_mapping.cpp), the encoders' set-up, codec opening (codec_opening.cpp), input clocks, the seek to
// the trim's start, metadata maps, chapters and headers.
#include "engine/input/decodable_seek.h"
#include "engine/input/input_file.h"
#include "engine/input/source_span.h"
#include "engine/output/kept_chapters.h"
#include "engine/picture/picture_fit.h"
#include "engine/transcode/codec_opening.h"
#include "engine/transcode/setup_result.h"
#include "engine/transcode/stream_mapping.h"
#include "engine/transcode/transcode.h"
#include "engine/transcode/transcode_state.h"

extern "C" {
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libavutil/time.h>
}

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

int64_t wall_time_us() {
    return av_gettime();
}

int codec_channels(const AVCodecContext* context) {
    if (context->ch_layout.nb_channels > 0) return context->ch_layout.nb_channels;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    return context->channels;
#pragma GCC diagnostic pop
}

namespace {

SetupResult build_input_state(TranscodeRun& run) {
    int counted = 0;
    for (size_t f = 0; f < run.input_files.size(); ++f) {
        AVFormatContext* context = run.input_files[f].context.get();
        InputFileState file;
        file.first_stream = counted;
        file.stream_count = int(context->nb_streams);
        run.files.push_back(std::move(file));
        for (unsigned i = 0; i < context->nb_streams; ++i) {
            InputStreamState ist;
            ist.input_file = int(f);
            ist.stream_index = int(i);
            ist.stream = context->streams[i];
            if (i < run.input_files[f].decoders.size()) ist.decoder = run.input_files[f].decoders[i].get();
            ist.rate_emulation = run.input_files[f].rate_emulation;
            if (ist.rate_emulation) {
                ist.read_start_time = wall_time_us();
                ist.paced_frames = 0;
            }
            ist.frame.reset(av_frame_alloc());
            if (!ist.frame) return {AVERROR(ENOMEM)};
            run.inputs.push_back(std::move(ist));
        }
        counted += file.stream_count;
    }
    return {};
}

// The container keeps the input's tag only when it has no table of its own, knows the tag, or has no tag
// for the codec: a container-specific tag wins only where the input's tag means nothing to it.
void copy_stream_parameters(OutputStreamState& ost, const InputStreamState& ist,
                            const AVFormatContext* output) {
    AVCodecParameters* out = ost.stream->codecpar;
    const AVCodecParameters* in = ist.stream->codecpar;
    const uint32_t wanted_tag = out->codec_tag;
    avcodec_parameters_copy(out, in);
    out->codec_tag = wanted_tag;
    if (!wanted_tag) {
        const AVCodecTag* const* table = output->oformat->codec_tag;
        if (!table || av_codec_get_id(table, in->codec_tag) == in->codec_id ||
            !av_codec_get_tag(table, in->codec_id))
            out->codec_tag = in->codec_tag;
    }
    if (out->codec_type == AVMEDIA_TYPE_AUDIO && out->codec_id == AV_CODEC_ID_MP3 && out->block_align == 1)
        out->block_align = 0;

    const AVRational stream_tb = ist.stream->time_base;
    const AVRational codec_tb = ist.decoder ? ist.decoder->time_base : AVRational{0, 1};
    AVRational tb = stream_tb;
    if (codec_tb.num > 0 && codec_tb.den > 0 && av_q2d(codec_tb) > av_q2d(stream_tb) &&
        av_q2d(stream_tb) < 0.001)
        tb = codec_tb;
    ost.stream->time_base = tb;
}

SetupResult setup_audio_encoding(OutputStreamState& ost, InputStreamState& ist) {
    AVCodecContext* enc = ost.encoder;
    AVCodecContext* dec = ist.decoder;
    ost.audio_fifo.reset(av_fifo_alloc2(262144, 1, AV_FIFO_FLAG_AUTO_GROW));
    if (!ost.audio_fifo) return {AVERROR(ENOMEM)};
    av_fifo_auto_grow_limit(ost.audio_fifo.get(), size_t(1) << 30);

    const int enc_channels = codec_channels(enc);
    if (ist.unit_channels == 0) {
        ist.unit_channels = codec_channels(dec);
        ist.unit_sample_rate = dec->sample_rate;
    }
    if (enc_channels == ist.unit_channels && enc->sample_rate == ist.unit_sample_rate) {
        ost.audio_resample = 0;
    } else if (enc_channels != ist.unit_channels &&
               (dec->codec_id == AV_CODEC_ID_AC3 || dec->codec_id == AV_CODEC_ID_DTS)) {
        // The decoded audio is mixed down to the encoder's layout before it leaves the decoder side.
        ist.unit_channels = enc_channels;
        ost.audio_resample = enc->sample_rate != ist.unit_sample_rate;
    } else {
        ost.audio_resample = 1;
    }
    if (engine.settings.async > 1) ost.audio_resample = 1;

    if (ost.audio_resample) {
        AVChannelLayout out_layout{}, in_layout{};
        av_channel_layout_default(&out_layout, enc_channels);
        av_channel_layout_default(&in_layout, ist.unit_channels);
        SwrContext* swr = nullptr;
        int ret = swr_alloc_set_opts2(&swr, &out_layout, AV_SAMPLE_FMT_S16, enc->sample_rate, &in_layout,
                                      AV_SAMPLE_FMT_S16, ist.unit_sample_rate, 0, nullptr);
        ost.audio_resampler.reset(swr);
        if (ret >= 0) ret = swr_init(swr);
        if (ret < 0 || enc_channels <= 0 || ist.unit_channels <= 0) {
            // A source whose sound states no channels or rate has sound nothing can decode.
            if (ist.unit_channels <= 0 || ist.unit_sample_rate <= 0)
                note_failure_stage(FailureStage::sound_decode, ret);
            // On standard error: a host reads the reasons there and discards the output.
            note_failure("Can't resample.  Aborting.");
            return {1};
        }
    }
    ost.needs_encoding = 1;
    ist.needs_decoding = 1;
    return {};
}

SetupResult setup_video_encoding(OutputStreamState& ost, InputStreamState& ist) {
    const EngineSettings& s = engine.settings;
    ost.crop_needed = s.croptop || s.cropbottom || s.cropleft || s.cropright;
    ost.pad_needed = s.padtop || s.padbottom || s.padleft || s.padright;
    ost.crop_top = s.croptop;
    ost.crop_left = s.cropleft;
    ost.crop_right = s.cropright;
    ost.crop_bottom = s.cropbottom;
    ost.pad_top = s.padtop;
    ost.pad_bottom = s.padbottom;
    ost.pad_left = s.padleft;
    ost.pad_right = s.padright;
    ost.turn = picture_turn_of_stream(ist.stream);
    // A header that names no picture format (a file cut off before its first picture) leaves the path to
    // the first decoded picture.
    const AVCodecParameters* in = ist.stream->codecpar;
    if (av_pix_fmt_desc_get(AVPixelFormat(in->format)) && in->width > 0 && in->height > 0 &&
        !open_picture_path(ost, ist, nullptr))
        return {1};
    ost.needs_encoding = 1;
    ist.needs_decoding = 1;
    return {};
}

SetupResult setup_pass_log(OutputStreamState& ost, int index) {
    AVCodecContext* enc = ost.encoder;
    if (!(enc->flags & (AV_CODEC_FLAG_PASS1 | AV_CODEC_FLAG_PASS2))) return {};
    const std::string& prefix = engine.settings.passlogfile ? *engine.settings.passlogfile : "ffmpeg2pass";
    char name[1024];
    std::snprintf(name, sizeof name, "%s-%d.log", prefix.c_str(), index);
    if (enc->flags & AV_CODEC_FLAG_PASS1) {
        ost.pass_log.reset(std::fopen(name, "w"));
        if (!ost.pass_log) {
            note_failure("%s: %s", name, std::strerror(errno));
            return {1};
        }
        return {};
    }
    FilePtr file(std::fopen(name, "r"));
    if (!file) {
        note_failure("%s: %s", name, std::strerror(errno));
        return {1};
    }
    std::fseek(file.get(), 0, SEEK_END);
    const long length = std::ftell(file.get());
    std::fseek(file.get(), 0, SEEK_SET);
    if (length < 0) {
        note_failure("%s: %s", name, std::strerror(errno));
        return {1};
    }
    ost.pass2_stats.assign(size_t(length) + 1, '\0');
    const size_t got = std::fread(ost.pass2_stats.data(), 1, size_t(length), file.get());
    ost.pass2_stats[got] = '\0';
    // The encoder reads the text while it opens; the run keeps ownership and clears the pointer at the end.
    enc->stats_in = ost.pass2_stats.data();
    return {};
}

SetupResult setup_output_streams(TranscodeRun& run) {
    for (size_t n = 0; n < run.outputs.size(); ++n) {
        OutputStreamState& ost = run.outputs[n];
        InputStreamState& ist = run.inputs[ost.source_stream];
        const AVFormatContext* output = run.output_files[ost.output_file].context.get();

        if (!av_dict_get(ost.stream->metadata, "language", nullptr, 0)) {
            if (const AVDictionaryEntry* lang = av_dict_get(ist.stream->metadata, "language", nullptr, 0)) {
                char code[4] = {};
                std::snprintf(code, sizeof code, "%s", lang->value);
                av_dict_set(&ost.stream->metadata, "language", code, 0);
            }
        }

        if (ost.output->stream_copy || !ost.encoder) {
            copy_stream_parameters(ost, ist, output);
        } else {
            if (!ist.decoder) {
                note_failure_stage(FailureStage::source_codec, AVERROR_DECODER_NOT_FOUND);
                note_failure("Unsupported codec (id=%d) for input stream #%d.%d",
                             int(ist.stream->codecpar->codec_id), ist.input_file, ist.stream_index);
                return {1};
            }
            SetupResult result;
            switch (ost.encoder->codec_type) {
            case AVMEDIA_TYPE_AUDIO:
                result = setup_audio_encoding(ost, ist);
                break;
            case AVMEDIA_TYPE_VIDEO:
                result = setup_video_encoding(ost, ist);
                break;
            case AVMEDIA_TYPE_SUBTITLE:
                ost.needs_encoding = 1;
                ist.needs_decoding = 1;
                break;
            default:
                break;
            }
            if (result.failed()) return result;
            if (ost.needs_encoding) {
                result = setup_pass_log(ost, int(n));
                if (result.failed()) return result;
            }
        }
        const AVCodecParameters* par = ost.stream->codecpar;
        if (ost.needs_encoding && ost.encoder->codec_type == AVMEDIA_TYPE_VIDEO)
            engine.video_output_buffer_size = std::max<int64_t>(
                engine.video_output_buffer_size, int64_t(ost.encoder->width) * ost.encoder->height * 4);
        else if (par->codec_type == AVMEDIA_TYPE_VIDEO)
            engine.video_output_buffer_size =
                std::max<int64_t>(engine.video_output_buffer_size, int64_t(par->width) * par->height * 4);
    }
    return {};
}

// A trim that starts late in a long source starts reading shortly before it instead of at the head: at the
// last key frame from which the picture at the start decodes, and early enough that the other streams,
// interleaved a little early in the file, are read from before the start too. What decodes before the start
// is dropped, so the output is the same as from the head.
void seek_to_trim_start(TranscodeRun& run) {
    constexpr int64_t lead_us = 1000000;
    const int64_t ss = engine.settings.ss;
    if (ss <= lead_us) return;
    for (size_t f = 0; f < run.input_files.size(); ++f) {
        AVFormatContext* context = run.input_files[f].context.get();
        const int64_t ts_offset = run.input_files[f].ts_offset;
        const int64_t content_start = content_start_us(context);
        DecodableSeek seek;
        // Packets get ts_offset added, so the trim start in file time is ss - ts_offset.
        seek.target_us = ss - ts_offset;
        seek.lead_us = lead_us;
        if (content_start != AV_NOPTS_VALUE && seek.target_us - lead_us <= content_start) continue;
        bool used = false;
        for (int i = 0; i < run.files[f].stream_count; ++i) {
            const InputStreamState& ist = run.inputs[size_t(run.files[f].first_stream + i)];
            if (ist.unclaimed) continue;
            used = true;
            const AVMediaType type = ist.stream->codecpar->codec_type;
            if (type == AVMEDIA_TYPE_VIDEO && seek.video_stream < 0)
                seek.video_stream = i;
            else if (type == AVMEDIA_TYPE_AUDIO || type == AVMEDIA_TYPE_VIDEO)
                seek.others.push_back(i);
        }
        if (!used) continue;
        std::vector<PacketPtr>& read_ahead = run.files[f].read_ahead;
        const SeekLanding landing = seek_decodable(context, seek, read_ahead);
        if (landing != SeekLanding::before_target && engine.settings.v > 1)
            std::fprintf(stderr, "%s: could not seek to position %0.3f\n", context->url,
                         (seek.target_us - lead_us) * 0.000001);
        // Reading starts where the seek landed: the time of the first packet read there, on the engine's clock.
        if (landing == SeekLanding::before_target) {
            int64_t landed = ss - lead_us;
            for (const PacketPtr& packet : read_ahead) {
                const AVStream* stream = context->streams[packet->stream_index];
                const int64_t ts = packet->dts != AV_NOPTS_VALUE ? packet->dts : packet->pts;
                if (ts == AV_NOPTS_VALUE) continue;
                landed = std::min(landed, av_rescale_q(ts, stream->time_base, AV_TIME_BASE_Q) + ts_offset);
                break;
            }
            run.files[f].read_start_us = run.files[f].read_clock_us = landed;
        }
        for (int i = 0; i < run.files[f].stream_count; ++i) {
            InputStreamState& ist = run.inputs[run.files[f].first_stream + i];
            ist.expected_pts = AV_NOPTS_VALUE;
            ist.current_pts = 0;
        }
        run.files[f].at_end = 0;
    }
}

void init_input_clocks(TranscodeRun& run) {
    for (InputStreamState& ist : run.inputs) {
        const InputFile& file = run.input_files[ist.input_file];
        const int64_t start = content_start_us(file.context.get());
        ist.current_pts = 0;
        ist.at_start = 1;
        const bool known = (start != AV_NOPTS_VALUE && file.ts_offset == -start) ||
                           (start == AV_NOPTS_VALUE && file.ts_offset == 0);
        ist.expected_pts = known ? 0 : AV_NOPTS_VALUE;
    }
}

SetupResult copy_metadata_maps(TranscodeRun& run) {
    static const char* const keys[] = {"title", "author", "artist", "copyright", "comment",
                                       "album", "year",   "date",   "track",     "genre"};
    for (const MetaDataMapEntry& m : engine.meta_data_maps) {
        if (m.out_file < 0 || m.out_file >= int(run.output_files.size())) {
            note_failure("Invalid output file index %d map_meta_data(%d,%d)", m.out_file, m.out_file,
                         m.in_file);
            return {AVERROR(ENOMEM)};
        }
        if (m.in_file < 0 || m.in_file >= int(run.input_files.size())) {
            note_failure("Invalid input file index %d map_meta_data(%d,%d)", m.in_file, m.out_file,
                         m.in_file);
            return {AVERROR(ENOMEM)};
        }
        AVFormatContext* out = run.output_files[m.out_file].context.get();
        const AVFormatContext* in = run.input_files[m.in_file].context.get();
        for (const char* key : keys)
            if (const AVDictionaryEntry* e = av_dict_get(in->metadata, key, nullptr, 0))
                av_dict_set(&out->metadata, key, e->value, 0);
    }
    return {};
}

// Each filter of the stream's chain takes what the one before gives; the stream gets what the last gives,
// since a filter may change the codec parameters (extra data) the muxer writes in the header.
SetupResult init_bitstream_filters(OutputStreamState& ost) {
    const std::vector<BsfPtr>& chain = ost.output->bitstream_filters;
    if (chain.empty()) return {};
    const AVCodecParameters* previous = ost.stream->codecpar;
    AVRational time_base = ost.stream->time_base;
    for (const BsfPtr& filter : chain) {
        if (avcodec_parameters_copy(filter->par_in, previous) < 0) return {AVERROR(ENOMEM)};
        filter->time_base_in = time_base;
        if (av_bsf_init(filter.get()) < 0) {
            note_failure("Error initializing bitstream filter %s for output stream #%d.%d",
                         filter->filter->name, ost.output_file, ost.stream_index);
            return {1};
        }
        previous = filter->par_out;
        time_base = filter->time_base_out;
    }
    if (avcodec_parameters_copy(ost.stream->codecpar, previous) < 0) return {AVERROR(ENOMEM)};
    return {};
}

SetupResult copy_encoder_parameters(TranscodeRun& run) {
    for (OutputStreamState& ost : run.outputs) {
        if (ost.needs_encoding) {
            ost.stream->time_base = ost.encoder->time_base; // a hint; the muxer may choose another
            if (avcodec_parameters_from_context(ost.stream->codecpar, ost.encoder) < 0)
                return {AVERROR(ENOMEM)};
            if (ost.encoder->codec_type == AVMEDIA_TYPE_VIDEO) {
                ost.stream->avg_frame_rate = ost.encoder->framerate;
                ost.stream->sample_aspect_ratio = ost.encoder->sample_aspect_ratio;
            }
        }
        if (SetupResult r = init_bitstream_filters(ost); r.failed()) return r;
    }
    return {};
}

SetupResult write_headers(TranscodeRun& run) {
    for (size_t f = 0; f < run.output_files.size(); ++f) {
        if (const int written = avformat_write_header(run.output_files[f].context.get(), nullptr); written < 0) {
            note_failure_stage(FailureStage::output_write, written);
            note_failure("Could not write header for output file #%d (incorrect codec parameters ?)", int(f));
            return {AVERROR(ENOMEM)};
        }
    }
    return {};
}

// The first-pass text belongs to the run state; no encoder may keep pointing at it afterwards. (The codec
// contexts themselves are closed and freed with their output and input records.)
void forget_pass2_stats(TranscodeRun& run) {
    for (OutputStreamState& ost : run.outputs)
        if (ost.encoder) ost.encoder->stats_in = nullptr;
}

SetupResult setup(TranscodeRun& run, const std::vector<StreamMapEntry>& maps) {
    SetupResult r = build_input_state(run);
    if (!r.failed()) r = map_streams(run, maps);
    if (!r.failed()) r = setup_output_streams(run);
    if (r.failed()) return r;
    if (r = open_codecs(run); r.failed()) return r;
    // Described once the encoders are open, so that the description shows their parameters.
    if (r = copy_encoder_parameters(run); r.failed()) return r;
    print_stream_mapping(run);
    init_input_clocks(run);
    set_recording_limit(run);
    init_read_clocks(run);
    seek_to_trim_start(run);
    if (r = copy_metadata_maps(run); r.failed()) return r;
    if (!keep_chapters(run.output_files, run.input_files, engine.settings.ss, run.recording_limit_us))
        return {AVERROR(ENOMEM)};
    if (r = write_headers(run); r.failed()) return r;
    engine.run_start_time = wall_time_us();
    return {};
}

} // namespace

int transcode(std::vector<OutputFile>& output_files, std::vector<InputFile>& input_files,
              std::vector<StreamMapEntry>& stream_maps) {
    TranscodeRun run{output_files, input_files, {}, {}, {}, 0};
    const SetupResult r = setup(run, stream_maps);
    if (r.failed()) {
        forget_pass2_stats(run);
        return r.code;
    }
    const int result = transcode_main_loop(run);
    forget_pass2_stats(run);
    return result;
}
