// The transcode's main loop: choose the input whose outputs lag most, read one packet, correct its
// timestamps, process it; between packets report, run the host's pump and poll the stop flag. At the end,
// whatever ended the loop: flush, trailers, last report.
#include "engine/transcode_state.h"

#include <poll.h>
#include <unistd.h>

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

void apply_input_offset(const InputFile& file, const AVStream* stream, AVPacket* packet) {
    const int64_t offset = av_rescale_q(file.ts_offset, AV_TIME_BASE_Q, stream->time_base);
    if (packet->dts != AV_NOPTS_VALUE) packet->dts += offset;
    if (packet->pts != AV_NOPTS_VALUE) packet->pts += offset;
}

// A jump of the decoding timestamps against the stream's clock moves the file's offset, so that this and
// every later packet of the file continue where the clock is.
void correct_discontinuity(InputFile& file, InputStreamState& ist, AVPacket* packet) {
    const EngineSettings& s = engine.settings;
    if (packet->dts == AV_NOPTS_VALUE || ist.expected_pts == AV_NOPTS_VALUE || s.copyts) return;
    // A jump is measured between packets of the stream: its first packet may lie before the clock's start
    // (decoding order ahead of presentation) or well after it (a stream that starts late) without any
    // discontinuity. A packet repeating the last stamp (a block under one time) is no jump either.
    if (ist.last_packet_dts == AV_NOPTS_VALUE || packet->dts == ist.last_packet_dts) return;
    const int64_t dts_us = av_rescale_q(packet->dts, ist.stream->time_base, AV_TIME_BASE_Q);
    const int64_t delta = dts_us - ist.expected_pts;
    if (std::llabs(delta) <= int64_t(double(s.dts_delta_threshold) * 1000000) &&
        dts_us + 1 >= ist.current_pts)
        return;
    file.ts_offset -= delta;
    if (s.v > 2)
        std::fprintf(stderr, "timestamp discontinuity %" PRId64 ", new offset= %" PRId64 "\n", delta,
                     file.ts_offset);
    const int64_t shift = av_rescale_q(delta, AV_TIME_BASE_Q, ist.stream->time_base);
    packet->dts -= shift;
    if (packet->pts != AV_NOPTS_VALUE) packet->pts -= shift;
}

void end_of_run(TranscodeRun& run) {
    for (size_t i = 0; i < run.inputs.size(); ++i)
        if (run.inputs[i].needs_decoding) process_input_packet(run, int(i), nullptr);
    for (size_t f = 0; f < run.output_files.size(); ++f) {
        const int ret = av_write_trailer(run.output_files[f].context.get());
        if (ret < 0) {
            char reason[AV_ERROR_MAX_STRING_SIZE] = {};
            av_strerror(ret, reason, sizeof reason);
            std::fprintf(stderr, "Error writing the trailer of output file #%d: %s\n", int(f), reason);
            ++run.write_errors;
        }
    }
    report_progress(run, true);
}

} // namespace

double output_position_seconds(const OutputStreamState& ost) {
    double position = 0;
    if (ost.needs_encoding && ost.encoder->codec_type == AVMEDIA_TYPE_VIDEO)
        position = double(ost.sync_position) * av_q2d(ost.encoder->time_base);
    else if (ost.mux_position != AV_NOPTS_VALUE)
        position = double(ost.mux_position) * av_q2d(ost.stream->time_base);
    // A stream cut at the recording time takes nothing more; the others decide when the loop ends.
    if (ost.reached_limit) position = std::max(position, double(engine.settings.t) / 1000000);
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
                const double output_position = output_position_seconds(ost);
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
        if (s.t > 0 && min_output_seconds >= double(s.t) / 1000000) break;
        AVFormatContext* first_output = run.output_files[0].context.get();
        if (s.fs && first_output->pb && uint64_t(s.fs) < uint64_t(avio_tell(first_output->pb))) break;

        InputFile& file = run.input_files[chosen];
        if (av_read_frame(file.context.get(), packet.get()) < 0) {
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
                apply_input_offset(file, ist.stream, packet.get());
                correct_discontinuity(file, ist, packet.get());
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
    return run.write_errors ? 1 : 0;
}
