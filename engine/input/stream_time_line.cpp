// Where the inputs' streams lie on the output's time line: streams whose timestamps start absurdly far from
// the rest of their file are moved to start with it, and the end the inputs announce bounds every output,
// so that no timestamp, however wrong, makes a run write without end.
#include "engine/input/source_span.h"
#include "engine/transcode/transcode_state.h"

#include <algorithm>
#include <cstdio>

namespace {

struct StreamSpan {
    InputStreamState* ist;
    int64_t start_us; // first timestamp, file time
    int64_t duration_us; // 0 when the file does not say
};

int64_t to_us(int64_t ts, AVRational tb) {
    return av_rescale_q(ts, tb, AV_TIME_BASE_Q);
}

std::vector<StreamSpan> used_stream_spans(TranscodeRun& run, int file) {
    std::vector<StreamSpan> spans;
    const InputFileState& state = run.files[size_t(file)];
    for (int i = 0; i < state.stream_count; ++i) {
        InputStreamState& ist = run.inputs[size_t(state.first_stream + i)];
        if (ist.unclaimed || ist.stream->start_time == AV_NOPTS_VALUE) continue;
        const int64_t duration = ist.stream->duration > 0 && ist.stream->duration != AV_NOPTS_VALUE
                                     ? to_us(ist.stream->duration, ist.stream->time_base)
                                     : 0;
        spans.push_back({&ist, to_us(ist.stream->start_time, ist.stream->time_base), duration});
    }
    return spans;
}

} // namespace

void init_read_clocks(TranscodeRun& run) {
    for (size_t f = 0; f < run.files.size(); ++f) {
        const InputFile& file = run.input_files[f];
        const int64_t content_start = content_start_us(file.context.get());
        const int64_t start = content_start != AV_NOPTS_VALUE ? content_start : 0;
        run.files[f].read_start_us = run.files[f].read_clock_us =
            file.sought_start != AV_NOPTS_VALUE ? file.sought_start : start + file.ts_offset;
    }
}

void place_stream_packet(TranscodeRun& run, InputStreamState& ist, AVPacket* packet) {
    InputFileState& file = run.files[size_t(ist.input_file)];
    const int64_t ts = packet->dts != AV_NOPTS_VALUE ? packet->dts : packet->pts;
    if (ts == AV_NOPTS_VALUE) return;
    int64_t ts_us = to_us(ts, ist.stream->time_base);
    if (!ist.stream_placed) {
        // A file written in time order puts such a stream after everything else, one interleaved by its
        // producer puts it at the start: it is far from both the read clock and the start.
        // After a seek every stream may begin before the point sought (a key frame earlier, or a file
        // shorter than the start asked for): only a stream far after it is out of place.
        int64_t distance = ts_us - file.read_start_us;
        const auto threshold = int64_t(double(engine.settings.dts_delta_threshold) * 1000000);
        const bool sought = run.input_files[size_t(ist.input_file)].sought_start != AV_NOPTS_VALUE;
        const bool far = sought ? distance > threshold : std::llabs(distance) > threshold;
        bool out_of_place =
            !engine.settings.copyts && far && std::llabs(ts_us - file.read_clock_us) > threshold;
        if (out_of_place && ist.placement_pending && packet->pts != AV_NOPTS_VALUE &&
            packet->dts != AV_NOPTS_VALUE) {
            // A demuxer that works decoding times out from presentation times repeats the stray in the next
            // packet's decoding time; its presentation time tells where it lies.
            const int64_t pts_distance = to_us(packet->pts, ist.stream->time_base) - file.read_start_us;
            if (std::llabs(pts_distance) <= threshold) {
                out_of_place = false;
                packet->dts = AV_NOPTS_VALUE;
            }
        }
        if (out_of_place && !ist.placement_pending) {
            // One packet far away may carry a damaged stamp (a disc's first picture stamped 47 s): it is
            // placed by prediction, and the stream's next packet says where the stream lies.
            ist.placement_pending = 1;
            ist.pending_distance_us = distance;
            packet->dts = packet->pts = AV_NOPTS_VALUE;
            return;
        }
        ist.stream_placed = 1;
        if (!out_of_place && ist.placement_pending) {
            ++ist.strays_dropped;
            std::fprintf(stderr, "Stream #%d.%d: a time stamp %.3f s away from its neighbours was ignored\n",
                         ist.input_file, ist.stream_index, double(ist.pending_distance_us) / 1e6);
        }
        if (out_of_place) {
            // Both far by about as much: the stream lies there. The first packet, placed at the start, keeps
            // its distance to this one.
            const bool agree = std::llabs(distance - ist.pending_distance_us) <= threshold;
            if (ist.placement_pending && agree) distance = ist.pending_distance_us;
            ist.stream_offset_us = -distance;
            const int64_t shift = av_rescale_q(distance, AV_TIME_BASE_Q, ist.stream->time_base);
            if (packet->dts != AV_NOPTS_VALUE) packet->dts -= shift;
            if (packet->pts != AV_NOPTS_VALUE) packet->pts -= shift;
            ts_us -= distance;
            std::fprintf(stderr,
                         "Stream #%d.%d starts %.3f s away from the rest of its file; it is taken to start "
                         "with it\n",
                         ist.input_file, ist.stream_index, double(distance) / 1e6);
        }
    }
    if (packet->dts != AV_NOPTS_VALUE) file.read_clock_us = ts_us;
}

void note_stamp_step(InputStreamState& ist, const AVPacket* packet) {
    if (ist.stream->codecpar->codec_type != AVMEDIA_TYPE_AUDIO || packet->dts == AV_NOPTS_VALUE) return;
    if (ist.step_check_dts != AV_NOPTS_VALUE && packet->dts != ist.step_check_dts) {
        const AVCodecParameters* par = ist.stream->codecpar;
        // What one packet of the codec lasts, when the codec says (MP3: 1152 samples).
        const int64_t packet_us = par->frame_size > 0 && par->sample_rate > 0
                                      ? av_rescale(par->frame_size, 1000000, par->sample_rate)
                                      : 0;
        const int64_t step_us = to_us(packet->dts - ist.step_check_dts, ist.stream->time_base);
        if (packet->dts - ist.step_check_dts == ist.step_check_size)
            ++ist.byte_steps;
        else if (step_us > 0 && step_us < packet_us / 4)
            ++ist.count_steps;
        else
            ++ist.other_steps;
    }
    ist.step_check_dts = packet->dts;
    ist.step_check_size = packet->size;
}

void set_recording_limit(TranscodeRun& run) {
    const EngineSettings& s = engine.settings;
    run.recording_limit_us = run.invented_limit_us = s.t > 0 ? s.t : INT64_MAX;
    // The end the inputs announce, on the engine's clock: each used stream's own end, else the file's
    // length when it was read from the file (an estimate from the bit rate can fall short of the truth).
    int64_t end = INT64_MIN;
    for (size_t f = 0; f < run.files.size(); ++f) {
        const InputFile& file = run.input_files[f];
        const AVFormatContext* context = file.context.get();
        int64_t file_end = INT64_MIN;
        for (const StreamSpan& span : used_stream_spans(run, int(f)))
            if (span.duration_us > 0)
                file_end = std::max(file_end, span.start_us + span.ist->stream_offset_us + span.duration_us);
        if (file_end == INT64_MIN && context->duration > 0 &&
            context->duration_estimation_method != AVFMT_DURATION_FROM_BITRATE)
            file_end = (context->start_time != AV_NOPTS_VALUE ? context->start_time : 0) + context->duration;
        bool used = false;
        for (int i = 0; i < run.files[f].stream_count; ++i)
            used = used || !run.inputs[size_t(run.files[f].first_stream + i)].unclaimed;
        if (!used) continue;
        if (file_end == INT64_MIN) return; // an input of unknown length: only the recording time bounds it
        end = std::max(end, file_end + file.ts_offset);
    }
    if (end == INT64_MIN) return;
    constexpr int64_t slack_us = 1000000;
    if (end - s.ss > 0) run.announced_end_us = end - s.ss;
    const int64_t announced = end - s.ss + slack_us;
    if (announced > 0) run.invented_limit_us = std::min(run.invented_limit_us, announced);
}
