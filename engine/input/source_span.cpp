#include "engine/input/source_span.h"

#include <algorithm>
#include <cmath>

namespace {

// No camera, film or screen recorder makes more pictures a second than this; a larger base rate is a clock.
constexpr double max_plausible_rate = 240.0;
constexpr AVRational player_max_rate{30, 1};
// The rates cameras, films and broadcasts use. A rate this close to one of them is that rate: a clock that
// counts microseconds states 30 as 1000000/33333, and a rate a hair above 30 is no reason to halve it.
constexpr AVRational standard_rates[] = {{24000, 1001}, {24, 1}, {25, 1},       {30000, 1001}, {30, 1},
                                         {48, 1},       {50, 1}, {60000, 1001}, {60, 1}};
constexpr double standard_rate_tolerance = 0.005;

int64_t to_us(int64_t ts, AVRational tb) {
    return av_rescale_q(ts, tb, AV_TIME_BASE_Q);
}

bool known(AVRational rate) {
    return rate.num > 0 && rate.den > 0;
}

// One unit of the stream (a picture, an audio frame) in its time base; 0 when the stream does not say.
int64_t unit_ticks(const AVStream* stream) {
    const AVCodecParameters* par = stream->codecpar;
    if (par->codec_type == AVMEDIA_TYPE_VIDEO) {
        const AVRational rate = stream_frame_rate(stream);
        return known(rate) ? av_rescale_q(1, av_inv_q(rate), stream->time_base) : 0;
    }
    if (par->frame_size > 0 && par->sample_rate > 0)
        return av_rescale_q(par->frame_size, AVRational{1, par->sample_rate}, stream->time_base);
    return 0;
}

// Where the stream's last unit ends by its index, µs; AV_NOPTS_VALUE without an index.
int64_t index_end_us(AVStream* stream) {
    const int count = avformat_index_get_entries_count(stream);
    if (count <= 0) return AV_NOPTS_VALUE;
    int64_t last = AV_NOPTS_VALUE;
    // The last entries of an index need not be in time order (a demuxer appends as it reads).
    for (int i = std::max(0, count - 16); i < count; ++i) {
        const AVIndexEntry* entry = avformat_index_get_entry(stream, i);
        if (entry && entry->timestamp != AV_NOPTS_VALUE) last = std::max(last, entry->timestamp);
    }
    if (last == AV_NOPTS_VALUE) return AV_NOPTS_VALUE;
    return to_us(last + unit_ticks(stream), stream->time_base);
}

} // namespace

bool is_content_stream(const AVStream* stream) {
    const AVMediaType type = stream->codecpar->codec_type;
    if (type == AVMEDIA_TYPE_AUDIO) return true;
    return type == AVMEDIA_TYPE_VIDEO && !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC);
}

int main_video_stream(const AVFormatContext* input) {
    const int best = av_find_best_stream(const_cast<AVFormatContext*>(input), AVMEDIA_TYPE_VIDEO, -1, -1,
                                         nullptr, 0);
    if (best >= 0 && is_content_stream(input->streams[best])) return best;
    for (unsigned i = 0; i < input->nb_streams; ++i)
        if (input->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && is_content_stream(input->streams[i]))
            return int(i);
    return -1;
}

int64_t content_start_us(const AVFormatContext* input) {
    int64_t start = AV_NOPTS_VALUE;
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        const AVStream* stream = input->streams[i];
        if (!is_content_stream(stream) || stream->start_time == AV_NOPTS_VALUE) continue;
        const int64_t at = to_us(stream->start_time, stream->time_base);
        start = start == AV_NOPTS_VALUE ? at : std::min(start, at);
    }
    return start != AV_NOPTS_VALUE ? start : input->start_time;
}

int64_t content_end_us(const AVFormatContext* input) {
    int64_t end = AV_NOPTS_VALUE;
    const auto extend = [&end](int64_t at) {
        if (at != AV_NOPTS_VALUE) end = end == AV_NOPTS_VALUE ? at : std::max(end, at);
    };
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        AVStream* stream = input->streams[i];
        if (!is_content_stream(stream)) continue;
        if (stream->start_time != AV_NOPTS_VALUE && stream->duration > 0 && stream->duration != AV_NOPTS_VALUE)
            extend(to_us(stream->start_time + stream->duration, stream->time_base));
        extend(index_end_us(stream));
    }
    // A length worked out from the bit rate is only a guess; the streams' own figures come first.
    if (end == AV_NOPTS_VALUE && input->duration > 0 && input->duration != AV_NOPTS_VALUE) {
        const int64_t start = input->start_time != AV_NOPTS_VALUE ? input->start_time : 0;
        extend(start + input->duration);
    }
    if (input->duration > 0 && input->duration != AV_NOPTS_VALUE &&
        input->duration_estimation_method != AVFMT_DURATION_FROM_BITRATE) {
        const int64_t start = input->start_time != AV_NOPTS_VALUE ? input->start_time : 0;
        extend(start + input->duration);
    }
    return end;
}

AVRational stream_frame_rate(const AVStream* stream) {
    if (known(stream->avg_frame_rate) && av_q2d(stream->avg_frame_rate) <= max_plausible_rate)
        return stream->avg_frame_rate;
    if (known(stream->r_frame_rate) && av_q2d(stream->r_frame_rate) <= max_plausible_rate)
        return stream->r_frame_rate;
    return AVRational{0, 1};
}

bool variable_frame_rate(const AVStream* stream) {
    const AVRational average = stream->avg_frame_rate, base = stream->r_frame_rate;
    if (!known(average) || !known(base) || av_q2d(base) > max_plausible_rate) return false;
    return std::abs(av_q2d(average) / av_q2d(base) - 1) > standard_rate_tolerance;
}

AVRational standard_frame_rate(AVRational rate) {
    if (!known(rate)) return rate;
    AVRational nearest = rate;
    double nearest_distance = standard_rate_tolerance;
    for (const AVRational standard : standard_rates) {
        const double distance = std::abs(av_q2d(rate) / av_q2d(standard) - 1);
        if (distance <= nearest_distance) {
            nearest = standard;
            nearest_distance = distance;
        }
    }
    return nearest;
}

AVRational player_frame_rate(AVRational rate, bool variable) {
    if (!known(rate)) return rate;
    rate = standard_frame_rate(rate);
    // A variable rate's average says how many pictures there are, not how they are spaced: halving it would
    // drop every other picture of the slow stretches too. Its pictures are shown at most at the player's
    // rate.
    if (variable) return av_cmp_q(rate, player_max_rate) > 0 ? player_max_rate : rate;
    while (av_cmp_q(rate, player_max_rate) > 0)
        rate = av_mul_q(rate, AVRational{1, 2});
    return rate;
}
