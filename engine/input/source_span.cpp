#include "engine/input/source_span.h"

#include <algorithm>
#include <cmath>
#include <vector>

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

// The rate of pictures that come at one steady step with a few of them lost, read from the stream's index:
// nearly all steps between its stamps are one step (give or take the rounding of a coarse clock) and every
// other step is a whole number of them. {0, 1} when the index does not hold every picture or the steps say
// otherwise (a rate that really varies).
AVRational steady_step_rate(const AVStream* stream) {
    auto* indexed = const_cast<AVStream*>(stream);
    const int count = avformat_index_get_entries_count(stream);
    if (count < 8) return AVRational{0, 1};
    // An index of key frames only (Matroska's cues) says nothing of the pictures between them.
    int64_t pictures = stream->nb_frames;
    if (pictures <= 0 && known(stream->avg_frame_rate) && stream->duration > 0 &&
        stream->duration != AV_NOPTS_VALUE)
        pictures = std::llround(double(stream->duration) * av_q2d(stream->time_base) *
                                av_q2d(stream->avg_frame_rate));
    if (pictures <= 0 || count < pictures * 9 / 10) return AVRational{0, 1};
    std::vector<int64_t> stamps;
    stamps.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        const AVIndexEntry* entry = avformat_index_get_entry(indexed, i);
        if (entry && entry->timestamp != AV_NOPTS_VALUE) stamps.push_back(entry->timestamp);
    }
    std::sort(stamps.begin(), stamps.end());
    std::vector<int64_t> steps;
    for (size_t i = 1; i < stamps.size(); ++i)
        if (stamps[i] > stamps[i - 1]) steps.push_back(stamps[i] - stamps[i - 1]);
    if (steps.size() < 7) return AVRational{0, 1};
    std::vector<int64_t> sorted = steps;
    std::nth_element(sorted.begin(), sorted.begin() + ptrdiff_t(sorted.size() / 2), sorted.end());
    const int64_t typical = sorted[sorted.size() / 2];
    // A clock in milliseconds spaces 29.97 pictures a second 33 and 34 ticks apart.
    const int64_t rounding = std::max<int64_t>(1, typical / 50);
    int64_t agreeing = 0, agreeing_ticks = 0;
    for (const int64_t step : steps)
        if (std::llabs(step - typical) <= rounding) {
            ++agreeing;
            agreeing_ticks += step;
        }
    if (agreeing < int64_t(steps.size()) * 9 / 10) return AVRational{0, 1};
    const double step = double(agreeing_ticks) / double(agreeing);
    for (const int64_t other : steps) {
        const double multiple = double(other) / step;
        if (std::abs(multiple - std::round(multiple)) * step > double(rounding) + 0.5)
            return AVRational{0, 1};
    }
    const double rate = 1.0 / (step * av_q2d(stream->time_base));
    if (!(rate > 0) || rate > max_plausible_rate) return AVRational{0, 1};
    // The rate the stream states for its stamps is exact where the step's average is not.
    if (known(stream->r_frame_rate) && std::abs(av_q2d(stream->r_frame_rate) / rate - 1) < 0.001)
        return stream->r_frame_rate;
    return standard_frame_rate(av_d2q(rate, 1001000));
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
    // A steady rate that lost a few pictures has an average below its own rate: its pictures still come
    // at their step, and a lost one is the one before shown longer.
    if (known(stream->avg_frame_rate) && known(stream->r_frame_rate) &&
        av_cmp_q(stream->avg_frame_rate, stream->r_frame_rate) != 0)
        if (const AVRational steady = steady_step_rate(stream); known(steady)) return steady;
    if (known(stream->avg_frame_rate) && av_q2d(stream->avg_frame_rate) <= max_plausible_rate)
        return stream->avg_frame_rate;
    if (known(stream->r_frame_rate) && av_q2d(stream->r_frame_rate) <= max_plausible_rate)
        return stream->r_frame_rate;
    return AVRational{0, 1};
}

bool variable_frame_rate(const AVStream* stream) {
    const AVRational average = stream->avg_frame_rate, base = stream->r_frame_rate;
    if (!known(average) || !known(base) || av_q2d(base) > max_plausible_rate) return false;
    return std::abs(av_q2d(average) / av_q2d(base) - 1) > standard_rate_tolerance &&
           !known(steady_step_rate(stream));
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
