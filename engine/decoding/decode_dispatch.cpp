// Packet processing: decoding one packet unit by unit (or passing it through for stream copy), the input
// stream clock, volume and pacing, dispatch to the outputs, subtitles, and the writer in front of the muxer.
#include "engine/picture/bounded_subtitles.h"
#include "engine/transcode/transcode_state.h"

extern "C" {
#include <libavutil/intreadwrite.h>
#include <libavutil/time.h>
}

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Grown, never shrunk: audio decoding allocates nothing per packet once it is large enough.
std::vector<uint8_t> decoded_samples;
constexpr int subtitle_buffer_size = 65536;
std::vector<uint8_t> subtitle_buffer;
// The text a cue may bring to the encoder: a sample holds 64 kB with its length and style boxes.
constexpr size_t longest_text_sample = 60000;

// Where the output starts on the input clock: the output's own start, else the point an input was sought to
// (the seek lands on the key frame before it, and what decodes before the point precedes the start), else
// nowhere (INT64_MIN).
int64_t output_start(const TranscodeRun& run, const InputStreamState& ist) {
    if (engine.settings.ss) return engine.settings.ss;
    const int64_t sought = run.input_files[size_t(ist.input_file)].sought_start;
    return sought != AV_NOPTS_VALUE ? sought : INT64_MIN;
}

bool dispatch_allowed(const TranscodeRun& run, const InputStreamState& ist) {
    return ist.current_pts >= output_start(run, ist);
}

int64_t to_us(int64_t ts, AVRational tb) {
    return av_rescale_q(ts, tb, AV_TIME_BASE_Q);
}

// No camera, film or screen recorder makes more pictures a second; a higher base rate is the time base's.
constexpr double max_picture_rate = 240.0;
// How many pictures a codec's reordering presents after their decoding at most (B-pyramids of four).
constexpr int64_t max_reordered_pictures = 4;

bool plausible_rate(AVRational rate) {
    return rate.num > 0 && rate.den > 0 && av_q2d(rate) <= max_picture_rate;
}

// Length of one picture of the input stream in microseconds, 0 when the stream does not say. What the rates
// state gives way to the stamps' own spacing when it is far below it: a writer that states every picture a
// tick long (a QuickTime base rate of 600) does not make the pictures that short.
int64_t picture_duration_us(const InputStreamState& ist) {
    AVRational rate = ist.stream->r_frame_rate;
    if (!plausible_rate(rate)) rate = ist.stream->avg_frame_rate;
    if (!plausible_rate(rate) && ist.decoder) rate = ist.decoder->framerate;
    const int64_t stated = rate.num > 0 && rate.den > 0 ? av_rescale(1000000, rate.den, rate.num) : 0;
    return stated < ist.picture_spacing_us / 2 ? ist.picture_spacing_us : stated;
}

// Where the stream's pictures end by what the file says of the stream's length, µs on the engine's clock;
// AV_NOPTS_VALUE when it does not say.
int64_t stated_stream_end_us(const TranscodeRun& run, const InputStreamState& ist) {
    const AVStream* stream = ist.stream;
    if (stream->start_time == AV_NOPTS_VALUE || stream->duration <= 0 || stream->duration == AV_NOPTS_VALUE)
        return AV_NOPTS_VALUE;
    return to_us(stream->start_time + stream->duration, stream->time_base) +
           run.input_files[size_t(ist.input_file)].ts_offset + ist.stream_offset_us;
}

// The last picture lasts until the stream's stated end when that lies after the end its rate gives, by
// less than a few pictures: a length stated with the pictures' own stamps is the truth about the last one.
void extend_last_picture(const TranscodeRun& run, InputStreamState& ist) {
    if (ist.stream->codecpar->codec_type != AVMEDIA_TYPE_VIDEO || ist.last_picture_us == AV_NOPTS_VALUE ||
        ist.expected_pts == AV_NOPTS_VALUE)
        return;
    const int64_t end = stated_stream_end_us(run, ist);
    const int64_t spacing = std::max(ist.picture_spacing_us, picture_duration_us(ist));
    if (end == AV_NOPTS_VALUE || spacing <= 0) return;
    if (end > ist.expected_pts && end - ist.last_picture_us <= 2 * spacing) ist.expected_pts = end;
}

void apply_volume(uint8_t* data, int size) {
    const int vol = engine.settings.vol;
    if (vol == 256) return;
    auto* samples = reinterpret_cast<int16_t*>(data);
    for (int i = 0, n = size / 2; i < n; ++i) {
        // 64 bits: any int volume times a sample fits, so a huge volume clips instead of overflowing.
        const int64_t v = (int64_t(samples[i]) * vol + 128) >> 8;
        samples[i] = int16_t(std::clamp<int64_t>(v, -32768, 32767));
    }
}

// Native-rate reading: a unit is handed on no earlier than its position after the first unit, counted from
// the moment reading began, so the input plays out at its own speed.
void pace_native_rate(InputStreamState& ist) {
    if (!ist.rate_emulation) return;
    if (ist.paced_frames == 0) ist.first_paced_pts = ist.current_pts;
    const int64_t due = ist.current_pts - ist.first_paced_pts;
    const int64_t elapsed = wall_time_us() - ist.read_start_time;
    if (due > elapsed) av_usleep(unsigned(std::min<int64_t>(due - elapsed, 10000000)));
    ++ist.paced_frames;
}

// The frame's own stamp in µs, whatever it says; none when it has none.
int64_t frame_stamp_us(const InputStreamState& ist, const AVFrame* frame) {
    const int64_t ts = frame->best_effort_timestamp;
    return ts == AV_NOPTS_VALUE ? AV_NOPTS_VALUE : to_us(ts, ist.stream->time_base);
}

// The unit's own stamp, µs, when it says something about the unit: some containers stamp a whole block of
// audio packets with one time (RealMedia does), and a stamp that does not move forward says nothing.
int64_t usable_stamp_us(const InputStreamState& ist, const AVFrame* frame) {
    const int64_t ts_us = frame_stamp_us(ist, frame);
    if (ts_us == AV_NOPTS_VALUE) return AV_NOPTS_VALUE;
    return ist.last_frame_ts == AV_NOPTS_VALUE || ts_us > ist.last_frame_ts ? ts_us : AV_NOPTS_VALUE;
}

// Puts the unit at `position` on the stream's clock and predicts the next one after `duration_us`.
void set_unit_clock(InputStreamState& ist, int64_t position, int64_t duration_us) {
    const int64_t predicted = ist.expected_pts;
    ist.unit_jump_us = ist.units_seen && predicted != AV_NOPTS_VALUE ? position - predicted : 0;
    ist.current_pts = position;
    ist.expected_pts = position + duration_us;
    ++ist.units_seen;
}

// Whether a unit stamped `ts_us` stays on the stream's line: its first unit makes the line, a unit without
// a usable stamp is placed by prediction, and a stamp within the tolerance of the prediction is taken.
bool on_the_line(const InputStreamState& ist, int64_t ts_us) {
    return ts_us == AV_NOPTS_VALUE || !ist.units_seen || ist.expected_pts == AV_NOPTS_VALUE ||
           std::llabs(ts_us - ist.expected_pts) <= clock_jump_tolerance_us;
}

// The position of a unit on the line: its own stamp, else the prediction.
int64_t line_position(InputStreamState& ist, int64_t ts_us) {
    if (ts_us == AV_NOPTS_VALUE)
        return ist.expected_pts != AV_NOPTS_VALUE ? ist.expected_pts : ist.current_pts;
    ist.last_frame_ts = ts_us;
    return ts_us;
}

// Audio position: a stamp off the line counts only once the next unit's stamp lies on the same new line;
// until then the unit is placed by prediction. The output sees a confirmed jump as unit_jump_us.
int64_t audio_unit_position(InputStreamState& ist, int64_t ts_us) {
    if (on_the_line(ist, ts_us)) {
        ist.suspect_pending = 0;
        return line_position(ist, ts_us);
    }
    const int64_t jump = ts_us - ist.expected_pts;
    if (ist.suspect_pending && std::llabs(jump - ist.suspect_jump_us) <= clock_jump_tolerance_us) {
        ist.suspect_pending = 0;
        return line_position(ist, ts_us);
    }
    ist.suspect_pending = 1;
    ist.suspect_jump_us = jump;
    return ist.expected_pts;
}

void handle_audio_frame(TranscodeRun& run, int input_index, const AVFrame* frame) {
    InputStreamState& ist = run.inputs[input_index];
    const int bytes = convert_decoded_audio(ist, frame, decoded_samples);
    if (bytes <= 0) return;
    const int64_t duration =
        ist.unit_sample_rate > 0 && ist.unit_channels > 0
            ? int64_t(bytes) * 500000 / (int64_t(ist.unit_sample_rate) * ist.unit_channels)
            : 0;
    // Stamps that count packets place the sound's start; from then on its samples say where it is.
    const int64_t stamp_us =
        stamps_count_packets(ist) && ist.units_seen ? AV_NOPTS_VALUE : usable_stamp_us(ist, frame);
    set_unit_clock(ist, audio_unit_position(ist, stamp_us), duration);
    apply_volume(decoded_samples.data(), bytes);
    pace_native_rate(ist);
    // A unit that straddles the trim start gives its part from the start on, so the sound begins with the
    // picture instead of up to one audio frame later.
    int skip = 0;
    const int64_t ss = output_start(run, ist);
    if (ss != INT64_MIN && ist.current_pts < ss && ist.expected_pts > ss) {
        const int frame_bytes = ist.unit_channels * 2;
        skip = int(std::min<int64_t>(av_rescale(ss - ist.current_pts, ist.unit_sample_rate, 1000000),
                                     bytes / frame_bytes)) *
               frame_bytes;
        ist.current_pts = ss;
    }
    if (!dispatch_allowed(run, ist) || skip >= bytes) return;
    // What of it lies inside the output's range, so that the end of the run can tell whether the output
    // holds the sound it was given.
    const int64_t at = ist.current_pts - engine.settings.ss;
    const int64_t unit_us = ist.expected_pts - ist.current_pts;
    if (unit_us > 0 && run.recording_limit_us == INT64_MAX)
        ist.dispatched_us += unit_us;
    else if (unit_us > 0 && at >= 0 && at < run.recording_limit_us)
        ist.dispatched_us += std::min(unit_us, run.recording_limit_us - at);
    // Sound packets a damaged file fills with zeros decode to silence without an error.
    if (!ist.dispatched_audible)
        ist.dispatched_audible = std::any_of(decoded_samples.begin() + skip, decoded_samples.begin() + bytes,
                                             [](uint8_t byte) { return byte != 0; });
    for (OutputStreamState& ost : run.outputs)
        if (ost.source_stream == input_index && ost.needs_encoding &&
            ost.encoder->codec_type == AVMEDIA_TYPE_AUDIO)
            output_audio(run, ost, ist, decoded_samples.data() + skip, bytes - skip);
}

// Hands one picture, placed at `position`, to the video outputs it feeds.
void dispatch_picture(TranscodeRun& run, int input_index, const AVFrame* decoded, int64_t position) {
    InputStreamState& ist = run.inputs[input_index];
    ist.quality = float(decoded->quality);
    // The closest two pictures have come: a variable rate's pauses say nothing of a picture's length.
    if (ist.last_picture_us != AV_NOPTS_VALUE && position > ist.last_picture_us) {
        const int64_t spacing = position - ist.last_picture_us;
        ist.picture_spacing_us = ist.picture_spacing_us ? std::min(ist.picture_spacing_us, spacing) : spacing;
    }
    ist.last_picture_us = position;
    set_unit_clock(ist, position, picture_duration_us(ist));
    pace_native_rate(ist);
    if (!dispatch_allowed(run, ist)) return;
    for (OutputStreamState& ost : run.outputs) {
        if (ost.source_stream != input_index || !ost.needs_encoding ||
            ost.encoder->codec_type != AVMEDIA_TYPE_VIDEO)
            continue;
        const int frame_size = output_video(run, ost, ist, decoded);
        if (engine.settings.vstats_file && frame_size) write_video_stats(ost, frame_size);
    }
}

// The held picture goes out: at its own time when `next_ts_us` (the stamp of the picture after it, or none
// at the end) continues from there, else where the line put it (its stamp was a stray).
void release_held_picture(TranscodeRun& run, int input_index, int64_t next_ts_us) {
    InputStreamState& ist = run.inputs[input_index];
    if (!ist.held_picture) return;
    const FramePtr held = std::move(ist.held_picture);
    const int64_t step = picture_duration_us(ist);
    const bool confirmed =
        next_ts_us != AV_NOPTS_VALUE && std::llabs(next_ts_us - (ist.held_ts_us + step)) <
                                            std::llabs(next_ts_us - (ist.held_predicted_us + step));
    if (confirmed) ist.last_frame_ts = ist.held_ts_us;
    int64_t position = confirmed ? ist.held_ts_us : ist.held_predicted_us;
    // A first picture's wrong stamp leaves its decoding time; the pictures after it may be presented a
    // little after theirs, and it goes out one step before the next, as every other picture does.
    if (!confirmed && !ist.units_seen && next_ts_us != AV_NOPTS_VALUE && next_ts_us - step > position &&
        next_ts_us - step - position < clock_jump_tolerance_us)
        position = next_ts_us - step;
    dispatch_picture(run, input_index, held.get(), position);
}

// Pictures: a stamp off the line holds the picture back until the next one tells whether the stream really
// jumped (a gap in a variable-rate stream, a new time line) or the stamp was corrupt.
void handle_video_frame(TranscodeRun& run, int input_index, const AVFrame* decoded) {
    InputStreamState& ist = run.inputs[input_index];
    release_held_picture(run, input_index, frame_stamp_us(ist, decoded));
    const int64_t ts_us = usable_stamp_us(ist, decoded);
    // The first picture makes the line, unless it is presented further after its decoding than reordering
    // delays a picture (a disc's first picture stamped 47 s, decoded at 0.5 s): the next picture tells
    // whether every picture is presented that late (a composition offset) or the stamp is wrong and the
    // picture belongs at its decoding time.
    int64_t predicted_us = ist.expected_pts;
    bool off_the_line = !on_the_line(ist, ts_us);
    if (!ist.units_seen && ts_us != AV_NOPTS_VALUE && decoded->pkt_dts != AV_NOPTS_VALUE) {
        const int64_t decoded_us = to_us(decoded->pkt_dts, ist.stream->time_base);
        const int64_t reorder_us =
            std::max<int64_t>(max_reordered_pictures * picture_duration_us(ist), 200000);
        if (ts_us - decoded_us > reorder_us) {
            predicted_us = decoded_us;
            off_the_line = true;
        }
    }
    if (off_the_line) {
        FramePtr held(av_frame_alloc());
        if (held && av_frame_ref(held.get(), decoded) >= 0) {
            ist.held_picture = std::move(held);
            ist.held_ts_us = ts_us;
            ist.held_predicted_us = predicted_us;
            return;
        }
    }
    dispatch_picture(run, input_index, decoded, line_position(ist, ts_us));
}

void output_subtitle(TranscodeRun& run, OutputStreamState& ost, InputStreamState& ist, const AVSubtitle& sub,
                     int64_t pts) {
    if (pts == AV_NOPTS_VALUE) {
        std::fprintf(stderr, "Subtitle packets must have a pts\n");
        return;
    }
    if (subtitle_buffer.empty()) subtitle_buffer.resize(subtitle_buffer_size);
    // The subtitle's time on the output's time line: the trim's start taken off, what lies wholly outside
    // the trimmed part dropped (a stray packet hours away included), what overlaps an end cut at it.
    const int64_t packet_us = av_rescale_q(pts, ist.stream->time_base, AV_TIME_BASE_Q) - engine.settings.ss;
    const bool has_end = sub.end_display_time > sub.start_display_time && sub.end_display_time != UINT32_MAX;
    int64_t start_us = packet_us + int64_t(sub.start_display_time) * 1000;
    int64_t end_us = has_end ? packet_us + int64_t(sub.end_display_time) * 1000 : INT64_MAX;
    if (end_us <= 0 || start_us >= run.recording_limit_us) return;
    start_us = std::max<int64_t>(start_us, 0);
    end_us = std::min(end_us, run.recording_limit_us);
    AVSubtitle shown = sub;
    shown.start_display_time = 0;
    // A text sample of a file holds so much: a longer cue is cut to it (and the log says so) rather than
    // lost whole by the encoder.
    std::vector<std::string> texts;
    std::vector<AVSubtitleRect> rects;
    std::vector<AVSubtitleRect*> rect_list;
    for (unsigned r = 0; r < sub.num_rects; ++r) {
        texts.emplace_back(sub.rects[r]->ass ? sub.rects[r]->ass : "");
        rects.push_back(*sub.rects[r]);
    }
    bool cut = false;
    for (unsigned r = 0; r < sub.num_rects; ++r) {
        if (rects[r].type == SUBTITLE_ASS && cut_subtitle_text(&texts[r], longest_text_sample)) {
            rects[r].ass = texts[r].data();
            cut = true;
        }
        rect_list.push_back(&rects[r]);
    }
    if (cut) {
        shown.rects = rect_list.data();
        std::fprintf(stderr, "A subtitle at %s is longer than a subtitle track holds: it is cut\n",
                     subtitle_clock_text(start_us).c_str());
        if (engine.run_warning.empty()) engine.run_warning = "a subtitle too long for the file was cut";
    }
    if (has_end)
        shown.end_display_time = uint32_t(std::min<int64_t>((end_us - start_us) / 1000, UINT32_MAX - 1));
    const bool dvb = ost.encoder->codec_id == AV_CODEC_ID_DVB_SUBTITLE;
    const int packets = dvb ? 2 : 1;
    for (int i = 0; i < packets; ++i) {
        const int size =
            avcodec_encode_subtitle(ost.encoder, subtitle_buffer.data(), subtitle_buffer_size, &shown);
        if (size < 0) {
            std::fprintf(stderr, "Subtitle encoding failed\n");
            return;
        }
        PacketPtr packet(av_packet_alloc());
        if (!packet || av_new_packet(packet.get(), size) < 0) return;
        std::copy_n(subtitle_buffer.data(), size, packet->data);
        packet->stream_index = ost.stream->index;
        int64_t out = av_rescale_q(start_us, AV_TIME_BASE_Q, ost.stream->time_base);
        if (dvb)
            out += av_rescale_q(90 * int64_t(i == 0 ? shown.start_display_time : shown.end_display_time),
                                AVRational{1, 90000}, ost.stream->time_base);
        packet->pts = packet->dts = out;
        // Containers that keep text samples (MP4) show a subtitle for its packet's duration. Where the
        // picture ends is known at the end of the run only: the latest cue waits until then, or until the
        // next one.
        if (!dvb && has_end) {
            packet->duration = av_rescale_q(end_us - start_us, AV_TIME_BASE_Q, ost.stream->time_base);
            if (ost.held_cue) write_packet(run, ost, ost.held_cue.get());
            ost.held_cue = std::move(packet);
            continue;
        }
        write_packet(run, ost, packet.get());
    }
}

int decode_subtitle(TranscodeRun& run, int input_index, const AVPacket* packet) {
    InputStreamState& ist = run.inputs[input_index];
    if (!packet) return 0;
    AVSubtitle sub{};
    int got = 0;
    if (avcodec_decode_subtitle2(ist.decoder, &sub, &got, const_cast<AVPacket*>(packet)) < 0) return -1;
    if (!got) return 0;
    // Subtitles carry their own times, which output_subtitle holds against the trimmed part.
    for (OutputStreamState& ost : run.outputs)
        if (ost.source_stream == input_index && ost.needs_encoding &&
            ost.encoder->codec_type == AVMEDIA_TYPE_SUBTITLE)
            output_subtitle(run, ost, ist, sub, packet->pts);
    avsubtitle_free(&sub);
    return 0;
}

// How far the output's last frame may run on past the source's picture: a tenth of a second goes unseen,
// while a whole frame of a slow rate (half a second at one frame a second) makes a longer file. A frame cut
// short makes a reader's average rate (frames by length) read higher than the rate, so frames of a usual
// rate, which run on by a few hundredths at most, are kept whole.
constexpr int64_t unseen_overrun_us = 100000;

// The output's last frame ends where the source's picture does when it would run on further than goes
// unseen: a source of 12.5 s at one picture a second lasts 12.5 s, not 13. `packet` is in the stream's
// time base.
void end_at_last_picture(const OutputStreamState& ost, AVPacket* packet) {
    if (ost.picture_end_us == AV_NOPTS_VALUE || packet->pts == AV_NOPTS_VALUE) return;
    const AVRational tb = ost.stream->time_base;
    const int64_t end = av_rescale_q(ost.picture_end_us, AV_TIME_BASE_Q, tb);
    const int64_t overrun = av_rescale_q(unseen_overrun_us, AV_TIME_BASE_Q, tb);
    const int64_t lasts =
        packet->duration > 0 ? packet->duration : av_rescale_q(1, ost.encoder->time_base, tb);
    if (packet->pts < end && packet->pts + lasts > end + overrun) packet->duration = end - packet->pts;
}

void copy_packet(TranscodeRun& run, OutputStreamState& ost, InputStreamState& ist, const AVPacket* packet) {
    // A copied stream starts at a key frame.
    if (ost.frame_count == 0 && !(packet->flags & AV_PKT_FLAG_KEY)) return;
    if (ist.stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
        engine.audio_bytes += packet->size;
    } else if (ist.stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
        engine.video_bytes += packet->size;
        ost.sync_position += 1;
    }
    PacketPtr out(av_packet_clone(packet));
    if (!out) return;
    const AVRational in_tb = ist.stream->time_base, out_tb = ost.stream->time_base;
    // The output starts at the trim start, as the re-encoded streams do.
    const int64_t shift = av_rescale_q(engine.settings.ss, AV_TIME_BASE_Q, out_tb);
    out->stream_index = ost.stream->index;
    out->pts =
        packet->pts == AV_NOPTS_VALUE ? AV_NOPTS_VALUE : av_rescale_q(packet->pts, in_tb, out_tb) - shift;
    if (packet->dts != AV_NOPTS_VALUE)
        out->dts = av_rescale_q(packet->dts, in_tb, out_tb) - shift;
    else
        out->dts = av_rescale_q(ist.expected_pts, AV_TIME_BASE_Q, out_tb) - shift;
    out->duration = av_rescale_q(packet->duration, in_tb, out_tb);
    out->time_base = out_tb;
    write_packet(run, ost, out.get());
    ost.frame_count += 1;
}

int process_copy_packet(TranscodeRun& run, int input_index, const AVPacket* packet) {
    InputStreamState& ist = run.inputs[input_index];
    if (!packet) return 0; // copied outputs receive nothing at the end of the run
    const AVCodecParameters* par = ist.stream->codecpar;
    if (par->codec_type == AVMEDIA_TYPE_AUDIO) {
        const int64_t per_second = int64_t(par->sample_rate) * par->ch_layout.nb_channels;
        if (per_second > 0 && ist.expected_pts != AV_NOPTS_VALUE)
            ist.expected_pts += int64_t(1000000) * par->frame_size / per_second;
    } else if (par->codec_type == AVMEDIA_TYPE_VIDEO && ist.expected_pts != AV_NOPTS_VALUE) {
        ist.expected_pts += picture_duration_us(ist);
    }
    // A copied stream keeps the key frame the input seek landed on, however early: it cannot start later.
    if (engine.settings.ss && ist.current_pts < engine.settings.ss) return 0;
    for (OutputStreamState& ost : run.outputs)
        if (ost.source_stream == input_index && !ost.needs_encoding) copy_packet(run, ost, ist, packet);
    return 0;
}

// End of input for the encoders this input stream feeds.
void flush_encoders(TranscodeRun& run, int input_index) {
    for (OutputStreamState& ost : run.outputs) {
        if (ost.source_stream != input_index || !ost.needs_encoding) continue;
        if (ost.encoder->codec_type == AVMEDIA_TYPE_AUDIO)
            flush_audio_encoder(run, ost);
        else if (ost.encoder->codec_type == AVMEDIA_TYPE_VIDEO)
            flush_video_encoder(run, ost);
    }
}

} // namespace

int process_input_packet(TranscodeRun& run, int input_index, const AVPacket* packet) {
    InputStreamState& ist = run.inputs[input_index];
    if (!ist.needs_decoding) {
        // A copied stream has no decoded units: its clock is its packets' decoding times. A packet that
        // repeats the previous packet's stamp (a block of packets under one time) carries no position of
        // its own: the clock keeps its prediction.
        if (!packet) {
            if (ist.expected_pts != AV_NOPTS_VALUE) ist.current_pts = ist.expected_pts;
        } else if (packet->dts != AV_NOPTS_VALUE && packet->dts != ist.last_packet_dts) {
            ist.expected_pts = ist.current_pts = to_us(packet->dts, ist.stream->time_base);
        }
    }
    // Decoded streams keep their clock on the presentation times of what the decoder gives.
    if (packet && packet->dts != AV_NOPTS_VALUE) ist.last_packet_dts = packet->dts;
    if (!ist.needs_decoding) return process_copy_packet(run, input_index, packet);

    AVCodecContext* dec = ist.decoder;
    if (dec->codec_type == AVMEDIA_TYPE_SUBTITLE) return decode_subtitle(run, input_index, packet);
    if (dec->codec_type != AVMEDIA_TYPE_AUDIO && dec->codec_type != AVMEDIA_TYPE_VIDEO) return -1;

    if (packet && dec->codec_type == AVMEDIA_TYPE_AUDIO) {
        const size_t wanted = std::max<size_t>(size_t(2) * size_t(packet->size), 192000);
        if (decoded_samples.size() < wanted) decoded_samples.resize(wanted);
    }
    // A packet of size 0 would mean "end of input" to the decoder.
    if (packet && packet->size == 0) return 0;
    if (packet && ist.aspect_restatement) {
        // The rewrite gives back the same packet with its header restated.
        if (av_packet_ref(ist.restated.get(), packet) < 0 ||
            av_bsf_send_packet(ist.aspect_restatement.get(), ist.restated.get()) < 0 ||
            av_bsf_receive_packet(ist.aspect_restatement.get(), ist.restated.get()) < 0) {
            av_packet_unref(ist.restated.get());
            return -1;
        }
        packet = ist.restated.get();
    }
    int ret = avcodec_send_packet(dec, packet);
    if (ist.aspect_restatement) av_packet_unref(ist.restated.get());
    if (ret < 0 && ret != AVERROR_EOF && ret != AVERROR(EAGAIN)) return -1;

    AVFrame* frame = ist.frame.get();
    for (;;) {
        ret = avcodec_receive_frame(dec, frame);
        if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF) break;
        if (ret < 0) return -1;
        // What the container marks as not to be shown (the part an edit list cuts away) is decoded only
        // for the pictures that depend on it.
        if (frame->flags & AV_FRAME_FLAG_DISCARD) {
            av_frame_unref(frame);
            continue;
        }
        if (dec->codec_type == AVMEDIA_TYPE_AUDIO)
            handle_audio_frame(run, input_index, frame);
        else
            handle_video_frame(run, input_index, frame);
        av_frame_unref(frame);
    }
    if (!packet) {
        release_held_picture(run, input_index, AV_NOPTS_VALUE);
        extend_last_picture(run, ist);
        if (ist.expected_pts != AV_NOPTS_VALUE) ist.current_pts = ist.expected_pts;
        flush_encoders(run, input_index);
    }
    return 0;
}

void write_packet(TranscodeRun& run, OutputStreamState& ost, AVPacket* packet) {
    AVFormatContext* output = run.output_files[ost.output_file].context.get();
    const std::vector<BsfPtr>& chain = ost.output->bitstream_filters;

    std::vector<PacketPtr> ready;
    ready.emplace_back(av_packet_alloc());
    if (!ready.back()) return;
    av_packet_move_ref(ready.back().get(), packet);
    for (const BsfPtr& filter : chain) {
        std::vector<PacketPtr> next;
        for (PacketPtr& p : ready) {
            if (av_bsf_send_packet(filter.get(), p.get()) < 0) {
                std::fprintf(stderr, "Failed to filter a packet for output stream #%d.%d\n", ost.output_file,
                             ost.stream_index);
                continue;
            }
            for (;;) {
                PacketPtr out(av_packet_alloc());
                if (!out || av_bsf_receive_packet(filter.get(), out.get()) < 0) break;
                next.push_back(std::move(out));
            }
        }
        ready = std::move(next);
    }

    for (PacketPtr& p : ready) {
        p->stream_index = ost.stream->index;
        // The muxer takes strictly increasing decoding timestamps per stream; an encoder or a source that
        // repeats one gets the next free tick.
        if (p->dts != AV_NOPTS_VALUE && ost.last_dts != AV_NOPTS_VALUE && p->dts <= ost.last_dts) {
            p->dts = ost.last_dts + 1;
            if (p->pts != AV_NOPTS_VALUE && p->pts < p->dts) p->pts = p->dts;
        }
        if (p->dts != AV_NOPTS_VALUE) ost.last_dts = p->dts;
        const int64_t ts = p->pts != AV_NOPTS_VALUE ? p->pts : p->dts;
        if (ts != AV_NOPTS_VALUE) {
            const int64_t end = ts + std::max<int64_t>(p->duration, 0);
            if (ost.mux_position == AV_NOPTS_VALUE || end > ost.mux_position) ost.mux_position = end;
        }
        const int ret = av_interleaved_write_frame(output, p.get());
        if (ret < 0) {
            char reason[AV_ERROR_MAX_STRING_SIZE] = {};
            av_strerror(ret, reason, sizeof reason);
            note_failure_stage(FailureStage::output_write, ret);
            note_failure("Error writing a packet to output file #%d stream %d: %s", ost.output_file,
                         ost.stream_index, reason);
            ++run.write_errors;
        } else {
            ++ost.packets_written;
            ++run.output_files[ost.output_file].packets_written;
        }
    }
}

void write_held_cues(TranscodeRun& run) {
    // Where the picture and sound end in the files written, µs on the output's time line.
    int64_t content_end_us = INT64_MIN;
    for (const OutputStreamState& ost : run.outputs) {
        if (ost.mux_position == AV_NOPTS_VALUE) continue;
        const AVMediaType type = ost.stream->codecpar->codec_type;
        int64_t end_us = av_rescale_q(ost.mux_position, ost.stream->time_base, AV_TIME_BASE_Q);
        // An encoder's packets need not say how long a picture lasts: the frames' own count does.
        if (type == AVMEDIA_TYPE_VIDEO && ost.needs_encoding) {
            end_us =
                std::max(end_us, av_rescale_q(ost.sync_position, ost.encoder->time_base, AV_TIME_BASE_Q));
            if (ost.picture_end_us != AV_NOPTS_VALUE) end_us = std::min(end_us, ost.picture_end_us);
        }
        if (type == AVMEDIA_TYPE_VIDEO || type == AVMEDIA_TYPE_AUDIO)
            content_end_us = std::max(content_end_us, end_us);
    }
    if (content_end_us == INT64_MIN) content_end_us = AV_NOPTS_VALUE;
    for (OutputStreamState& ost : run.outputs) {
        if (!ost.held_cue) continue;
        AVPacket* cue = ost.held_cue.get();
        if (content_end_us != AV_NOPTS_VALUE) {
            const int64_t end = av_rescale_q(content_end_us, AV_TIME_BASE_Q, ost.stream->time_base);
            // A cue that starts after the picture and sound shows nothing of the file.
            if (cue->pts >= end) {
                ost.held_cue.reset();
                continue;
            }
            cue->duration = std::min(cue->duration, end - cue->pts);
        }
        write_packet(run, ost, cue);
        ost.held_cue.reset();
    }
}

int drain_encoder(TranscodeRun& run, OutputStreamState& ost, bool pump_between_packets) {
    AVCodecContext* enc = ost.encoder;
    PacketPtr packet(av_packet_alloc());
    if (!packet) return AVERROR(ENOMEM);
    int last_size = 0;
    for (;;) {
        const int ret = avcodec_receive_packet(enc, packet.get());
        if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF) break;
        if (ret < 0) return ret;
        if (enc->codec_type == AVMEDIA_TYPE_AUDIO) {
            engine.audio_bytes += packet->size;
            packet->flags |= AV_PKT_FLAG_KEY;
        } else {
            engine.video_bytes += packet->size;
        }
        size_t stats_size = 0;
        if (const uint8_t* stats =
                av_packet_get_side_data(packet.get(), AV_PKT_DATA_QUALITY_STATS, &stats_size);
            stats && stats_size >= 5) {
            ost.has_coded_frame = 1;
            ost.coded_quality = int(AV_RL32(stats));
            ost.coded_pict_type = stats[4];
            for (int i = 0; i < 3 && stats_size >= size_t(8 + 8 * (i + 1)); ++i)
                ost.coded_error[i] = AV_RL64(stats + 8 + 8 * i);
        }
        ost.coded_key_frame = (packet->flags & AV_PKT_FLAG_KEY) != 0;
        if (ost.pass_log && enc->stats_out) std::fputs(enc->stats_out, ost.pass_log.get());
        last_size = packet->size;
        av_packet_rescale_ts(packet.get(), enc->time_base, ost.stream->time_base);
        if (enc->codec_type == AVMEDIA_TYPE_VIDEO) end_at_last_picture(ost, packet.get());
        write_packet(run, ost, packet.get());
        // A run that was asked to stop handles no more of the host's messages: it is only finishing its file.
        if (pump_between_packets && !host_hooks.stop_flag) pump_host_messages();
    }
    return last_size;
}
