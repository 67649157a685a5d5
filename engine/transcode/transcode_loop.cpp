// The transcode's main loop: choose the input whose outputs lag most, read one packet, correct its
// timestamps, process it; between packets report, run the host's pump and poll the stop flag. At the end,
// whatever ended the loop: flush, trailers, last report.
#include "engine/transcode/transcode_state.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>

namespace {

// The next key typed on the process's terminal, or -1 at once when there is none (or no terminal).
int read_console_key() {
    if (!isatty(STDIN_FILENO)) return -1;
    pollfd fd{STDIN_FILENO, POLLIN, 0};
    if (poll(&fd, 1, 0) <= 0 || !(fd.revents & POLLIN)) return -1;
    unsigned char key = 0;
    return read(STDIN_FILENO, &key, 1) == 1 ? key : -1;
}

int frame_limit(AVMediaType type) {
    const EngineSettings& s = engine.settings;
    switch (type) {
    case AVMEDIA_TYPE_VIDEO:
        return s.vframes;
    case AVMEDIA_TYPE_AUDIO:
        return s.aframes;
    case AVMEDIA_TYPE_DATA:
        return s.dframes;
    default:
        return s.sframes;
    }
}

void apply_input_offset(const InputFile& file, const InputStreamState& ist, AVPacket* packet) {
    const int64_t offset = av_rescale_q(file.ts_offset + ist.stream_offset_us, AV_TIME_BASE_Q, ist.stream->time_base);
    if (packet->dts != AV_NOPTS_VALUE) packet->dts += offset;
    if (packet->pts != AV_NOPTS_VALUE) packet->pts += offset;
}

// Length of a packet on the decoding-time line, µs: its own duration, else what one unit of the stream
// lasts, else nothing (the line then predicts the last time again, which is close enough for jumps that
// are measured in seconds).
int64_t packet_duration_us(const InputStreamState& ist, const AVPacket* packet) {
    if (packet->duration > 0) return av_rescale_q(packet->duration, ist.stream->time_base, AV_TIME_BASE_Q);
    const AVCodecParameters* par = ist.stream->codecpar;
    if (par->codec_type == AVMEDIA_TYPE_AUDIO && par->frame_size > 0 && par->sample_rate > 0)
        return av_rescale(par->frame_size, 1000000, par->sample_rate);
    if (par->codec_type == AVMEDIA_TYPE_VIDEO) {
        AVRational rate = ist.stream->avg_frame_rate;
        if (rate.num <= 0 || rate.den <= 0) rate = ist.stream->r_frame_rate;
        if (rate.num > 0 && rate.den > 0) return av_rescale(1000000, rate.den, rate.num);
    }
    return 0;
}

// How far apart in time a file's streams may be stored: a stamp within this of another stream's last one
// agrees with it.
constexpr int64_t interleave_slack_us = 1000000;

// What the file's other used streams say of a stamp `dts_us` of stream `ist` that leaves its line, which
// expects `line_us`: 1 when one of them was last read near the stamp (the file's clock moved), -1 when none
// was and one was read near the line (the stamp is damaged), 0 when no other stream tells.
int other_streams_verdict(const TranscodeRun& run, const InputStreamState& ist, int64_t dts_us,
                          int64_t line_us) {
    const InputFileState& file = run.files[size_t(ist.input_file)];
    int verdict = 0;
    for (int i = 0; i < file.stream_count; ++i) {
        const InputStreamState& other = run.inputs[size_t(file.first_stream + i)];
        if (&other == &ist || other.unclaimed || other.last_raw_us == AV_NOPTS_VALUE) continue;
        if (std::llabs(other.last_raw_us - dts_us) <= interleave_slack_us) return 1;
        if (std::llabs(other.last_raw_us - line_us) <= interleave_slack_us) verdict = -1;
    }
    return verdict;
}

// A jump of the decoding timestamps off the stream's decoding-time line moves the file's offset, so that
// this and every later packet of the file continue where the line is. Only a jump that the stream's next
// packet, or another stream of the file, confirms counts: one corrupt timestamp must not move the whole
// file, so the packet that jumps alone loses its timestamps (the unit clock predicts its position) and the
// file stays as it was. A stamp off its line that the file's other streams contradict (they go on where
// the line is) is damaged, however few of them come in a row and however short the jump.
void correct_discontinuity(TranscodeRun& run, InputFile& file, InputStreamState& ist, AVPacket* packet) {
    const EngineSettings& s = engine.settings;
    if (packet->dts == AV_NOPTS_VALUE || s.copyts) return;
    const int64_t duration = packet_duration_us(ist, packet);
    int64_t dts_us = av_rescale_q(packet->dts, ist.stream->time_base, AV_TIME_BASE_Q);
    // A packet repeating the last stamp (a block under one time) is no jump either.
    if (ist.last_dts_us == AV_NOPTS_VALUE || packet->dts == ist.last_packet_dts) {
        ist.line_packets += ist.last_dts_us == AV_NOPTS_VALUE ? 1 : 0;
        ist.last_raw_us = dts_us;
        ist.last_dts_us = dts_us;
        ist.next_dts_us = dts_us + duration;
        return;
    }
    const int64_t delta = dts_us - ist.next_dts_us;
    const bool jump = std::llabs(delta) > int64_t(double(s.dts_delta_threshold) * 1000000) ||
                      dts_us + 1 < ist.last_dts_us;
    int verdict = 0;
    if (std::llabs(delta) > clock_jump_tolerance_us)
        verdict = other_streams_verdict(run, ist, dts_us, ist.next_dts_us);
    ist.last_raw_us = dts_us;
    if (verdict < 0 && ist.line_packets <= 1) {
        // The line rests on one packet, which the other streams contradict as well: that one was the stray,
        // and the line starts anew here.
        ist.jump_pending = 0;
        ist.line_packets = 1;
        ist.last_dts_us = dts_us;
        ist.next_dts_us = dts_us + duration;
        return;
    }
    if (verdict < 0) {
        ist.jump_pending = 0;
        ist.next_dts_us += duration;
        packet->dts = packet->pts = AV_NOPTS_VALUE;
        if (ist.strays_dropped++ == 0)
            std::fprintf(
                stderr,
                "Stream #%d.%d: a time stamp %.3f s away from its neighbours and the other streams was "
                "ignored\n",
                ist.input_file, ist.stream_index, double(delta) / 1e6);
        return;
    }
    if (jump && verdict > 0) {
        // Another stream is already there: the file's clock moved.
        ist.jump_pending = 1;
        ist.pending_jump_us = delta;
    }
    if (!jump) {
        ist.jump_pending = 0;
        ++ist.line_packets;
        ist.last_dts_us = dts_us;
        ist.next_dts_us = dts_us + duration;
        return;
    }
    const int64_t tolerance = std::max<int64_t>(clock_jump_tolerance_us, std::llabs(delta) / 1000);
    if (!ist.jump_pending || std::llabs(delta - ist.pending_jump_us) > tolerance) {
        // Not confirmed yet: this packet is placed by prediction, the line goes on as if it had not jumped.
        ist.jump_pending = 1;
        ist.pending_jump_us = delta;
        ist.next_dts_us += duration;
        packet->dts = packet->pts = AV_NOPTS_VALUE;
        return;
    }
    ist.jump_pending = 0;
    file.ts_offset -= delta;
    if (s.v > 2)
        std::fprintf(stderr, "timestamp discontinuity %" PRId64 ", new offset= %" PRId64 "\n", delta,
                     file.ts_offset);
    const int64_t shift = av_rescale_q(delta, AV_TIME_BASE_Q, ist.stream->time_base);
    packet->dts -= shift;
    if (packet->pts != AV_NOPTS_VALUE) packet->pts -= shift;
    dts_us -= delta;
    ist.last_dts_us = dts_us;
    ist.next_dts_us = dts_us + duration;
}

// The next packet of input `file`: what a trim's seek read ahead first, then the file itself.
bool read_input_packet(TranscodeRun& run, int file, AVPacket* packet) {
    InputFileState& state = run.files[size_t(file)];
    if (state.read_ahead_next < state.read_ahead.size()) {
        av_packet_move_ref(packet, state.read_ahead[state.read_ahead_next++].get());
        return true;
    }
    const int read = av_read_frame(run.input_files[size_t(file)].context.get(), packet);
    // A damaged or cut-off file reads as far as it goes; if the run fails for it, that is the reason.
    if (read < 0 && read != AVERROR_EOF) note_failure_stage(FailureStage::source_read, read);
    return read >= 0;
}

// A source whose data stops well before the end its headers announce (a download still going on, a copy cut
// off) converts only its beginning: that file is kept, with a warning that says so. Judged only
// when every input was read to its end, so a recording time or frame limit that ended the run is no cut.
void judge_source_complete(TranscodeRun& run) {
    if (run.announced_end_us == INT64_MAX) return;
    for (const InputFileState& file : run.files)
        if (!file.at_end) return;
    // Only a length the headers state counts: one the library guessed from time stamps (a single stray stamp
    // can stretch it) or from the bit rate says nothing about where the data should end.
    for (const InputFile& file : run.input_files)
        if (file.context->duration_estimation_method != AVFMT_DURATION_FROM_STREAM) return;
    // A stream the engine moved to where its file plays (stamps far from the others') makes the stated length
    // one of the file's stamps, not of what it holds.
    for (const InputStreamState& ist : run.inputs)
        if (ist.stream_offset_us != 0) return;
    const int64_t wanted_us = std::min(run.announced_end_us, run.recording_limit_us);
    double reached_seconds = 0;
    for (const OutputStreamState& ost : run.outputs) {
        const AVMediaType type = ost.stream->codecpar->codec_type;
        if (type == AVMEDIA_TYPE_VIDEO || type == AVMEDIA_TYPE_AUDIO)
            reached_seconds = std::max(reached_seconds, output_position_seconds(ost, run.recording_limit_us));
    }
    const double wanted_seconds = double(wanted_us) / 1e6;
    const double allowed_short_seconds = std::max(1.0, wanted_seconds / 20);
    if (reached_seconds + allowed_short_seconds >= wanted_seconds) return;
    // Said beside the result rather than failing it: a stated length can also be wrong (a subtitle stamped far
    // beyond the picture stretches it), and what was read is converted whole.
    char text[160];
    std::snprintf(text, sizeof text, "the source ends at %.1f s of the %.1f s its headers announce", reached_seconds,
                  wanted_seconds);
    std::fprintf(stderr, "Warning: %s\n", text);
    if (engine.run_warning.empty()) engine.run_warning = std::string(text) + " (damaged or still downloading?)";
}

// A re-encoded sound output that holds less than half of the sound its input gave inside the output's range
// (a stream that starts after the picture has ended, stamps that place it outside the file) did not convert
// what the source holds: said as a warning, or as a failure where it holds none of it (silence only).
void judge_sound_kept(TranscodeRun& run, const OutputStreamState& ost) {
    if (!ost.needs_encoding || ost.encoder->codec_type != AVMEDIA_TYPE_AUDIO || ost.encoder->sample_rate <= 0)
        return;
    const InputStreamState& ist = run.inputs[size_t(ost.source_stream)];
    const int64_t given_us = ist.dispatched_us;
    const int64_t kept_us = av_rescale(ost.real_samples, 1000000, ost.encoder->sample_rate);
    if (given_us > 0 && !ist.dispatched_audible) {
        // Said, not failed: a film can have a silent sound track, but an output of silence must not pass for
        // the source's sound without a word.
        std::fprintf(stderr,
                     "Warning: output stream #%d.%d (audio) is silent throughout: its input decoded to "
                     "silence only\n",
                     ost.output_file, ost.stream_index);
        if (engine.run_warning.empty()) engine.run_warning = "the sound decodes to silence only (damaged?)";
    }
    if (given_us <= 0 || kept_us * 2 >= given_us) return;
    if (kept_us == 0) {
        note_failure_stage(FailureStage::sound_decode, 0);
        note_failure("Output stream #%d.%d (audio) holds none of the %.3f s of sound its input gave",
                     ost.output_file, ost.stream_index, double(given_us) / 1e6);
        ++run.empty_streams;
        return;
    }
    std::fprintf(stderr,
                 "Warning: output stream #%d.%d (audio) holds %.3f s of the %.3f s of sound its input gave\n",
                 ost.output_file, ost.stream_index, double(kept_us) / 1e6, double(given_us) / 1e6);
    engine.run_warning = "the sound is shorter than the source";
}

void end_of_run(TranscodeRun& run) {
    for (size_t i = 0; i < run.inputs.size(); ++i)
        if (run.inputs[i].needs_decoding) process_input_packet(run, int(i), nullptr);
    write_held_cues(run);
    for (size_t f = 0; f < run.output_files.size(); ++f) {
        const int ret = av_write_trailer(run.output_files[f].context.get());
        if (ret < 0) {
            note_failure_stage(FailureStage::output_write, ret);
            char reason[AV_ERROR_MAX_STRING_SIZE] = {};
            av_strerror(ret, reason, sizeof reason);
            note_failure("Error writing the trailer of output file #%d: %s", int(f), reason);
            ++run.write_errors;
        }
    }
    report_progress(run, true);
    // A mapped stream that got nothing (a video stream whose pictures never came) makes a file with half
    // of what was asked: that is no finished conversion. A stopped run is judged as stopped instead, and a
    // run that wrote nothing at all is reported as such by the caller.
    if (host_hooks.stop_flag) return;
    const bool wrote_something = std::any_of(run.outputs.begin(), run.outputs.end(),
                                             [](const OutputStreamState& ost) { return ost.packets_written > 0; });
    if (!wrote_something) return;
    judge_source_complete(run);
    for (const OutputStreamState& ost : run.outputs) {
        const AVMediaType type = ost.stream->codecpar->codec_type;
        if (type != AVMEDIA_TYPE_VIDEO && type != AVMEDIA_TYPE_AUDIO) continue;
        if (!ost.packets_written) {
            note_failure_stage(
                type == AVMEDIA_TYPE_AUDIO ? FailureStage::sound_decode : FailureStage::picture_decode, 0);
            note_failure("Output stream #%d.%d (%s) received nothing from its input", ost.output_file,
                         ost.stream_index, av_get_media_type_string(type));
            ++run.empty_streams;
            continue;
        }
        judge_sound_kept(run, ost);
    }
}

} // namespace

double output_position_seconds(const OutputStreamState& ost, int64_t recording_limit_us) {
    double position = 0;
    if (ost.needs_encoding && ost.encoder->codec_type == AVMEDIA_TYPE_VIDEO)
        position = double(ost.sync_position) * av_q2d(ost.encoder->time_base);
    else if (ost.mux_position != AV_NOPTS_VALUE)
        position = double(ost.mux_position) * av_q2d(ost.stream->time_base);
    // A stream cut at the recording time takes nothing more; the others decide when the loop ends.
    if (ost.reached_limit) position = std::max(position, double(recording_limit_us) / 1000000);
    return position;
}

int transcode_main_loop(TranscodeRun& run) {
    const EngineSettings& s = engine.settings;
    PacketPtr packet(av_packet_alloc());
    if (!packet) return AVERROR(ENOMEM);

    while (!host_hooks.stop_flag) {
        double min_output_seconds = 1e100;
        double min_input_us = 1e100;
        // The q key on the terminal ends the run like the host's stop, so that the shortened file is
        // reported as stopped and never as a finished conversion.
        if (!engine.reads_standard_input && read_console_key() == 'q') {
            request_engine_stop();
            break;
        }

        int chosen = -1;
        bool limit_reached = false;
        for (const OutputStreamState& ost : run.outputs) {
            const InputStreamState& source = run.inputs[ost.source_stream];
            if (!run.files[source.input_file].at_end) {
                const double input_position = double(source.current_pts);
                const double output_position = output_position_seconds(ost, run.recording_limit_us);
                if (input_position < min_input_us) {
                    min_input_us = input_position;
                    if (s.isync) chosen = source.input_file;
                }
                if (output_position < min_output_seconds) {
                    min_output_seconds = output_position;
                    if (!s.isync) chosen = source.input_file;
                }
            }
            const AVMediaType type = ost.encoder ? ost.encoder->codec_type : ost.stream->codecpar->codec_type;
            if (ost.frame_count >= frame_limit(type)) {
                limit_reached = true;
                break;
            }
        }
        if (limit_reached || chosen < 0) break;
        if (run.recording_limit_us != INT64_MAX && min_output_seconds >= double(run.recording_limit_us) / 1000000)
            break;
        AVFormatContext* first_output = run.output_files[0].context.get();
        if (s.fs && first_output->pb && uint64_t(s.fs) < uint64_t(avio_tell(first_output->pb))) break;

        InputFile& file = run.input_files[chosen];
        if (!read_input_packet(run, chosen, packet.get())) {
            run.files[chosen].at_end = 1;
            if (s.shortest) break;
            continue;
        }
        if (s.dump)
            av_pkt_dump_log2(nullptr, AV_LOG_DEBUG, packet.get(), s.hex,
                             file.context->streams[packet->stream_index]);

        const InputFileState& file_state = run.files[chosen];
        if (packet->stream_index < file_state.stream_count) {
            const int index = file_state.first_stream + packet->stream_index;
            InputStreamState& ist = run.inputs[index];
            if (!ist.unclaimed) {
                apply_input_offset(file, ist, packet.get());
                place_stream_packet(run, ist, packet.get());
                note_stamp_step(ist, packet.get());
                correct_discontinuity(run, file, ist, packet.get());
                if (process_input_packet(run, index, packet.get()) < 0) {
                    if (s.v >= 0)
                        std::fprintf(stderr, "Error while decoding stream #%d.%d\n", ist.input_file,
                                     ist.stream_index);
                    av_packet_unref(packet.get());
                    continue;
                }
            }
        }
        av_packet_unref(packet.get());
        report_progress(run, false);
        pump_host_messages();
    }

    end_of_run(run);
    return run.write_errors || run.empty_streams ? 1 : 0;
}
