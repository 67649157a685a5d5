// Audio output: drift correction against the sync input's clock, channel and rate conversion, the FIFO
// that cuts the sample stream into encoder frames, and the last-step conversion into the encoder's own
// sample format. Inside the engine audio is signed 16-bit interleaved.
#include "engine/transcode/transcode_state.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Engine-wide work buffers, kept for the life of the process and only ever grown.
std::vector<uint8_t> resample_buffer(262144);
std::vector<uint8_t> frame_buffer(262144);
std::vector<uint8_t> silence_buffer;
constexpr int64_t max_silence_unit = 131072;

int fifo_bytes(const OutputStreamState& ost) {
    return int(av_fifo_can_read(ost.audio_fifo.get()));
}

AVChannelLayout layout_of(int channels) {
    AVChannelLayout layout{};
    av_channel_layout_default(&layout, channels);
    return layout;
}

// Converts `samples` s16 interleaved into the encoder's sample format and sends them as one frame.
void encode_audio_frame(TranscodeRun& run, OutputStreamState& ost, const uint8_t* samples, int sample_count) {
    AVCodecContext* enc = ost.encoder;
    FramePtr frame(av_frame_alloc());
    if (!frame) return;
    frame->nb_samples = sample_count;
    frame->format = enc->sample_fmt;
    frame->sample_rate = enc->sample_rate;
    if (av_channel_layout_copy(&frame->ch_layout, &enc->ch_layout) < 0) return;
    if (av_frame_get_buffer(frame.get(), 0) < 0) return;

    const int channels = enc->ch_layout.nb_channels;
    if (enc->sample_fmt == AV_SAMPLE_FMT_S16) {
        std::memcpy(frame->data[0], samples, size_t(sample_count) * 2 * size_t(channels));
    } else {
        if (!ost.to_encoder_format) {
            SwrContext* swr = nullptr;
            AVChannelLayout in_layout = layout_of(channels);
            if (swr_alloc_set_opts2(&swr, &enc->ch_layout, enc->sample_fmt, enc->sample_rate, &in_layout,
                                    AV_SAMPLE_FMT_S16, enc->sample_rate, 0, nullptr) < 0)
                return;
            ost.to_encoder_format.reset(swr);
            if (swr_init(swr) < 0) {
                ost.to_encoder_format.reset();
                return;
            }
        }
        const uint8_t* in[] = {samples};
        if (swr_convert(ost.to_encoder_format.get(), frame->extended_data, sample_count, in, sample_count) <
            0)
            return;
    }

    // The frame's position is the output's sample count; it never goes back behind a frame already sent.
    int64_t pts = ost.sync_position;
    if (ost.next_audio_pts != AV_NOPTS_VALUE && pts < ost.next_audio_pts) pts = ost.next_audio_pts;
    frame->pts = pts;
    ost.next_audio_pts = pts + sample_count;
    if (avcodec_send_frame(enc, frame.get()) < 0) return; // an encoder failure loses this frame only
    drain_encoder(run, ost);
}

// Keeps the output's sample count in step with the sync input's clock: silence inserted or the head of the
// unit dropped (hard correction), or the resampler asked to stretch (soft correction). Returns false when
// nothing of the unit is left.
bool correct_drift(TranscodeRun& run, OutputStreamState& ost, InputStreamState& ist, const uint8_t*& samples,
                   int& size) {
    const EngineSettings& s = engine.settings;
    const AVCodecContext* enc = ost.encoder;
    const int enc_channels = enc->ch_layout.nb_channels;
    const int enc_rate = enc->sample_rate;
    const double delta = sync_input_time(run, ost) * enc_rate - double(ost.sync_position) -
                         double(fifo_bytes(ost) / (enc_channels * 2));
    const double idelta = delta * ist.unit_sample_rate / enc_rate;
    int64_t byte_delta = int64_t(idelta) * 2 * ist.unit_channels;

    if (std::fabs(delta) <= 50) return true;
    if (ist.at_start || std::fabs(delta) > double(s.adrift_threshold) * enc_rate) {
        if (byte_delta < 0) {
            byte_delta = std::max<int64_t>(byte_delta, -size);
            samples += -byte_delta;
            size += int(byte_delta);
            if (s.v > 2) std::fprintf(stderr, "discarding %d audio samples\n", int(-delta));
            if (size <= 0) return false;
            ist.at_start = 0;
        } else {
            if (byte_delta + size <= max_silence_unit) {
                ist.at_start = 0;
            } else {
                // The rest of the gap is filled in front of the next unit.
                byte_delta = std::max<int64_t>(max_silence_unit - size, 0);
            }
            if (silence_buffer.size() < size_t(byte_delta + size))
                silence_buffer.resize(size_t(byte_delta + size));
            std::memset(silence_buffer.data(), 0, size_t(byte_delta));
            std::memcpy(silence_buffer.data() + byte_delta, samples, size_t(size));
            samples = silence_buffer.data();
            size += int(byte_delta);
            if (s.v > 2) std::fprintf(stderr, "adding %d audio samples of silence\n", int(delta));
        }
    } else if (s.async > 1 && ost.audio_resampler) {
        const int comp = std::clamp(int(delta), -s.async, s.async);
        if (s.v > 2)
            std::fprintf(stderr, "compensating audio timestamp drift:%f compensation:%d in:%d\n", delta, comp,
                         enc_rate);
        swr_set_compensation(ost.audio_resampler.get(), comp, enc_rate);
    }
    return true;
}

// The recording limit ends each audio output at exactly that point: what lies beyond is not handed on.
void apply_recording_limit(const TranscodeRun& run, OutputStreamState& ost, int& size) {
    const int64_t t = run.recording_limit_us;
    if (t == INT64_MAX || size <= 0) return;
    const int frame_bytes = ost.encoder->ch_layout.nb_channels * 2;
    const int64_t limit = av_rescale(t, ost.encoder->sample_rate, 1000000);
    const int64_t accepted = ost.sync_position + fifo_bytes(ost) / frame_bytes;
    const int64_t room = limit - accepted;
    // Compared in samples: a limit far away (a huge -t) times the sample size would overflow.
    if (room < (int64_t(size) + frame_bytes - 1) / frame_bytes) {
        size = int(std::max<int64_t>(room, 0) * frame_bytes);
        ost.reached_limit = 1;
    }
}

// Silence the output may still take, in encoder samples: what the engine makes up never reaches past the
// end the inputs announce (plus a second).
int64_t room_for_silence(const TranscodeRun& run, const OutputStreamState& ost) {
    if (run.invented_limit_us == INT64_MAX) return INT64_MAX;
    const int frame_bytes = ost.encoder->ch_layout.nb_channels * 2;
    const int64_t limit = av_rescale(run.invented_limit_us, ost.encoder->sample_rate, 1000000);
    return std::max<int64_t>(limit - ost.sync_position - fifo_bytes(ost) / frame_bytes, 0);
}

// Without drift correction the sound is the continuous run of its decoded samples, its timestamps counting
// them. The input clock places its start, and once the run and the stamps part by more than a bound (a gap
// in the sound, a new time line, or many small gaps adding up: packets stamped further apart than their
// sound lasts) the run follows the stamps with silence or by dropping samples; the jitter of the stamps
// within the bound never reaches the output. Stamps that count bytes wander with the bit rate, so until the
// stamps are known to follow time they are followed only at a real jump. Returns the silence to put before the unit, in encoder samples; what is to
// be dropped goes to `pending_drop`.
int64_t place_sound(const TranscodeRun& run, OutputStreamState& ost, const InputStreamState& ist) {
    const int rate = ost.encoder->sample_rate;
    const int64_t held = ost.audio_resample ? swr_get_delay(ost.audio_resampler.get(), rate) : 0;
    const int64_t queued = fifo_bytes(ost) / (ost.encoder->ch_layout.nb_channels * 2);
    const int64_t stamped = int64_t(std::round(sync_input_time(run, ost) * rate));
    if (!ost.audio_placed) {
        ost.audio_placed = 1;
        ost.sync_position = stamped - queued - held;
        return 0;
    }
    int64_t delta = 0;
    if (!stamps_follow_time(ist)) {
        if (std::llabs(ist.unit_jump_us) <= clock_jump_tolerance_us) return 0;
        delta = av_rescale(ist.unit_jump_us, rate, 1000000);
    } else {
        delta = stamped - (ost.sync_position + queued + held - ost.pending_drop);
        // A hole the stamps prove (this unit came more than one and a half units' length after where the
        // last one ended) is kept as silence, however short: closing it would play everything after it
        // early. Jitter, and a stamp a demuxer gave one unit too early, stay within that and are left to the
        // drift bound.
        const int64_t unit_us = ist.expected_pts - ist.current_pts;
        const bool proven_hole = unit_us > 0 && ist.unit_jump_us > unit_us + unit_us / 2 && delta > 0;
        if (!proven_hole && std::llabs(delta) <= av_rescale(sound_drift_bound_us, rate, 1000000)) return 0;
    }
    if (delta < 0) {
        ost.pending_drop += -delta;
        return 0;
    }
    // Where the output's end is unknown, no further than a jump the packet clock would have taken as a new
    // time line.
    const int64_t cap =
        run.invented_limit_us != INT64_MAX
            ? room_for_silence(run, ost)
            : av_rescale(int64_t(double(engine.settings.dts_delta_threshold) * 1000000), rate, 1000000);
    return std::min(delta, cap);
}

// Hands encoder-layout samples to the encoder: cut at the recording limit, through the FIFO into whole
// encoder frames (or as they are, for encoders without a frame size). Returns the samples it took.
int64_t feed_encoder(TranscodeRun& run, OutputStreamState& ost, const uint8_t* samples, int size) {
    AVCodecContext* enc = ost.encoder;
    apply_recording_limit(run, ost, size);
    if (size <= 0) return 0;
    const int frame_bytes = enc->ch_layout.nb_channels * 2;
    if (enc->frame_size > 1) {
        if (av_fifo_write(ost.audio_fifo.get(), samples, size_t(size)) < 0) return 0;
        const int bytes = enc->frame_size * frame_bytes;
        if (frame_buffer.size() < size_t(bytes)) frame_buffer.resize(size_t(bytes));
        while (fifo_bytes(ost) >= bytes) {
            av_fifo_read(ost.audio_fifo.get(), frame_buffer.data(), size_t(bytes));
            encode_audio_frame(run, ost, frame_buffer.data(), enc->frame_size);
            ost.sync_position += enc->frame_size;
        }
    } else {
        // Encoders without a fixed frame size take each unit as it is.
        const int count = size / frame_bytes;
        encode_audio_frame(run, ost, samples, count);
        ost.sync_position += count;
    }
    return size / frame_bytes;
}

void feed_silence(TranscodeRun& run, OutputStreamState& ost, int64_t samples) {
    const int frame_bytes = ost.encoder->ch_layout.nb_channels * 2;
    constexpr int64_t chunk_samples = 4096;
    const size_t chunk_bytes = size_t(chunk_samples * frame_bytes);
    if (silence_buffer.size() < chunk_bytes) silence_buffer.resize(chunk_bytes);
    std::fill_n(silence_buffer.begin(), chunk_bytes, 0);
    while (samples > 0 && !ost.reached_limit) {
        const int64_t n = std::min(samples, chunk_samples);
        feed_encoder(run, ost, silence_buffer.data(), int(n * frame_bytes));
        samples -= n;
    }
}

} // namespace

void output_audio(TranscodeRun& run, OutputStreamState& ost, InputStreamState& ist, const uint8_t* samples,
                  int size) {
    AVCodecContext* enc = ost.encoder;
    const int enc_channels = enc->ch_layout.nb_channels;
    if (enc_channels <= 0 || ist.unit_channels <= 0 || size <= 0 || ost.reached_limit) return;

    int64_t silence = 0;
    if (engine.settings.async) {
        if (!correct_drift(run, ost, ist, samples, size)) return;
    } else {
        silence = place_sound(run, ost, ist);
    }

    if (ost.audio_resample) {
        const int in_samples = size / (ist.unit_channels * 2);
        const int out_max = swr_get_out_samples(ost.audio_resampler.get(), in_samples);
        if (out_max <= 0) return;
        const size_t needed = size_t(out_max) * size_t(enc_channels) * 2;
        if (resample_buffer.size() < needed) resample_buffer.resize(needed);
        uint8_t* out[] = {resample_buffer.data()};
        const uint8_t* in[] = {samples};
        const int got = swr_convert(ost.audio_resampler.get(), out, out_max, in, in_samples);
        if (got <= 0) return;
        samples = resample_buffer.data();
        size = got * enc_channels * 2;
    }

    const int frame_bytes = enc_channels * 2;
    if (ost.pending_drop > 0) {
        const int64_t dropped = std::min<int64_t>(ost.pending_drop, size / frame_bytes);
        ost.pending_drop -= dropped;
        samples += dropped * frame_bytes;
        size -= int(dropped * frame_bytes);
    }
    if (silence > 0) feed_silence(run, ost, silence);
    ost.real_samples += feed_encoder(run, ost, samples, size);
}

void flush_audio_encoder(TranscodeRun& run, OutputStreamState& ost) {
    AVCodecContext* enc = ost.encoder;
    const int frame_bytes = enc->ch_layout.nb_channels * 2;
    const int left = fifo_bytes(ost);
    if (enc->frame_size > 1 && left >= frame_bytes) {
        // An encoder that takes only whole frames gets the last one completed with silence rather than
        // losing the end of the sound.
        const bool short_frame_ok =
            enc->codec->capabilities & (AV_CODEC_CAP_SMALL_LAST_FRAME | AV_CODEC_CAP_VARIABLE_FRAME_SIZE);
        const int bytes = short_frame_ok ? left : enc->frame_size * frame_bytes;
        if (frame_buffer.size() < size_t(bytes)) frame_buffer.resize(size_t(bytes));
        std::memset(frame_buffer.data(), 0, size_t(bytes));
        av_fifo_read(ost.audio_fifo.get(), frame_buffer.data(), size_t(left));
        encode_audio_frame(run, ost, frame_buffer.data(), bytes / frame_bytes);
        ost.sync_position += bytes / frame_bytes;
    }
    if (avcodec_send_frame(enc, nullptr) < 0) return;
    drain_encoder(run, ost, true);
}

int convert_decoded_audio(InputStreamState& ist, const AVFrame* frame, std::vector<uint8_t>& buffer) {
    const int channels = frame->ch_layout.nb_channels;
    if (channels <= 0 || frame->nb_samples <= 0) return 0;
    if (ist.unit_channels == 0) {
        ist.unit_channels = channels;
        ist.unit_sample_rate = frame->sample_rate;
    }
    const size_t frame_bytes = size_t(ist.unit_channels) * 2;
    if (frame->format == AV_SAMPLE_FMT_S16 && channels == ist.unit_channels &&
        frame->sample_rate == ist.unit_sample_rate) {
        const size_t bytes = size_t(frame->nb_samples) * frame_bytes;
        if (buffer.size() < bytes) buffer.resize(bytes);
        std::memcpy(buffer.data(), frame->data[0], bytes);
        return int(bytes);
    }
    if (!ist.to_s16 || ist.to_s16_format != frame->format || ist.to_s16_channels != channels ||
        ist.to_s16_rate != frame->sample_rate) {
        AVChannelLayout in_layout{};
        if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
            av_channel_layout_default(&in_layout, channels);
        else
            av_channel_layout_copy(&in_layout, &frame->ch_layout);
        AVChannelLayout out_layout = layout_of(ist.unit_channels);
        SwrContext* swr = nullptr;
        const int ret =
            swr_alloc_set_opts2(&swr, &out_layout, AV_SAMPLE_FMT_S16, ist.unit_sample_rate, &in_layout,
                                AVSampleFormat(frame->format), frame->sample_rate, 0, nullptr);
        av_channel_layout_uninit(&in_layout);
        ist.to_s16.reset(swr);
        if (ret < 0 || swr_init(swr) < 0) {
            ist.to_s16.reset();
            return AVERROR(EINVAL);
        }
        ist.to_s16_format = frame->format;
        ist.to_s16_channels = channels;
        ist.to_s16_rate = frame->sample_rate;
    }
    const int out_max = swr_get_out_samples(ist.to_s16.get(), frame->nb_samples);
    if (out_max <= 0) return 0;
    if (buffer.size() < size_t(out_max) * frame_bytes) buffer.resize(size_t(out_max) * frame_bytes);
    uint8_t* out[] = {buffer.data()};
    const int got = swr_convert(ist.to_s16.get(), out, out_max,
                                const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
    if (got < 0) return got;
    return int(size_t(got) * frame_bytes);
}
