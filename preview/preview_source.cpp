#include "preview/preview_source.h"

#include "engine/input/decodable_seek.h"
#include "engine/picture/picture_turn.h"
#include "engine/input/source_span.h"

#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace {

// A position this far ahead of the picture shown last is reached by decoding on, not by seeking: a thumb
// dragged forward or a play costs no seek.
constexpr double walk_seconds = 2.0;
// Packets read for the other stream wait in a queue; a source interleaved this badly drops the oldest.
constexpr size_t max_queued_packets = 4096;
// The longest silence put before sound that starts after the play's start.
constexpr double max_silence_seconds = 5.0;
// A source that keeps failing is given up after this many errors in one decoding call.
constexpr int max_decode_errors = 256;

} // namespace

bool PreviewSource::Open(const std::string& path, std::string* error) {
    AVFormatContext* raw = nullptr;
    if (avformat_open_input(&raw, path.c_str(), nullptr, nullptr) < 0) {
        *error = "cannot open " + path;
        return false;
    }
    m_input.reset(raw);
    m_path = path;
    if (avformat_find_stream_info(raw, nullptr) < 0) {
        *error = "cannot read the streams of " + path;
        return false;
    }
    // A cover picture or an image attachment is no video.
    m_video_index = main_video_stream(raw);
    if (m_video_index < 0) {
        *error = path + " has no video";
        return false;
    }
    if (!OpenDecoder(m_video_index, &m_video)) {
        *error = "no decoder for the video of " + path;
        return false;
    }
    m_audio_index = av_find_best_stream(raw, AVMEDIA_TYPE_AUDIO, -1, m_video_index, nullptr, 0);
    if (m_audio_index >= 0 && !OpenDecoder(m_audio_index, &m_audio)) m_audio_index = -1;
    m_audio_frame.reset(av_frame_alloc());

    const AVStream* video = raw->streams[m_video_index];
    AVRational rate = stream_frame_rate(video);
    if (rate.num <= 0 || rate.den <= 0) rate = AVRational{25, 1};
    const int64_t start = content_start_us(raw);
    m_start_us = start != AV_NOPTS_VALUE ? start : 0;
    m_frame_ticks = std::max<int64_t>(1, av_rescale_q(1, av_inv_q(rate), video->time_base));
    m_walk_ticks = av_rescale_q(int64_t(walk_seconds * AV_TIME_BASE), AV_TIME_BASE_Q, video->time_base);

    if (!m_audio_frame || !DecodeAhead()) {
        *error = "cannot decode the video of " + path;
        return false;
    }
    return true;
}

bool PreviewSource::OpenDecoder(int index, CodecContextPtr* decoder) {
    const AVCodecParameters* parameters = m_input->streams[index]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
    if (!codec) return false;
    decoder->reset(avcodec_alloc_context3(codec));
    if (!*decoder || avcodec_parameters_to_context(decoder->get(), parameters) < 0) return false;
    // One thread decodes pictures up to 1080 lines faster than the small picture shows them, and a picture
    // after a seek arrives as soon (a 720p H.264 thumb release: 20 ms against 17 ms with a thread per core);
    // a thread per core holds a picture pool each, 8 MB of the window's memory at 720p. Larger pictures
    // get a thread per core, so that they still play in time.
    constexpr int one_thread_area = 1920 * 1088;
    (*decoder)->thread_count = parameters->width * parameters->height > one_thread_area ? 0 : 1;
    (*decoder)->pkt_timebase = m_input->streams[index]->time_base;
    return avcodec_open2(decoder->get(), codec, nullptr) >= 0;
}

int64_t PreviewSource::Ticks(double seconds) const {
    const AVRational base = m_input->streams[m_video_index]->time_base;
    // A little tolerance, so that a position computed as frame / rate lands on that frame.
    const double file_seconds = seconds + double(m_start_us) / AV_TIME_BASE;
    const double ticks = std::floor(file_seconds * base.den / base.num + 1e-6);
    constexpr double limit = double(std::numeric_limits<int64_t>::max() / 4);
    return int64_t(std::clamp(ticks, -limit, limit));
}

double PreviewSource::PictureSeconds(const AVFrame* picture) const {
    return double(picture->pts) * av_q2d(m_input->streams[m_video_index]->time_base) -
           double(m_start_us) / AV_TIME_BASE;
}

double PreviewSource::FrameSeconds() const {
    return double(m_frame_ticks) * av_q2d(m_input->streams[m_video_index]->time_base);
}

const AVFrame* PreviewSource::PictureAt(double seconds) {
    if (!m_input) return nullptr;
    const int64_t target = Ticks(seconds);
    const AVFrame* cursor = m_shown ? m_shown.get() : m_ahead.get();
    const bool walk = cursor && cursor->pts <= target && target - cursor->pts <= m_walk_ticks;
    if (!walk && !SeekTo(seconds)) return nullptr;
    while (true) {
        if (!m_ahead && !DecodeAhead()) break; // the end of the video: the last picture stays
        // The first picture after a seek is shown even when it comes after the target: nothing is earlier.
        if (m_shown && m_ahead->pts > target) break;
        m_shown = std::move(m_ahead);
    }
    return m_shown.get();
}

void PreviewSource::SetSubtitles(const std::string& file, int stream_index, bool pictures) {
    m_subtitles = BurnedSubtitles{};
    if (!file.empty()) {
        m_subtitles.file = file;
        m_subtitles.stream_index = stream_index;
        m_subtitles.pictures = pictures;
        // The source's own stream shares its clock; a subtitle file counts from the first picture or sound.
        m_subtitles.clock_shift_us = file == m_path ? 0 : -m_start_us;
    }
    // The next PictureAt seeks and opens the picture path anew, with the subtitles.
    m_shown.reset();
    m_ahead.reset();
}

void PreviewSource::Rest() {
    if (!m_video) return;
    m_shown.reset();
    m_ahead.reset();
    m_picture_path.close();
    // Only a new decoder gives its pool back: flushing keeps it.
    CodecContextPtr fresh;
    if (OpenDecoder(m_video_index, &fresh)) m_video = std::move(fresh);
    // The pictures were large blocks the allocator keeps for the next ones unless told to give them back.
    malloc_trim(0);
}

const AVFrame* PreviewSource::NextPicture() {
    if (!m_input || (!m_ahead && !DecodeAhead())) return nullptr;
    m_shown = std::move(m_ahead);
    return m_shown.get();
}

bool PreviewSource::SeekTo(double seconds) {
    // The engine's own seek, so that the preview shows the picture a trim starting here begins with.
    DecodableSeek seek;
    seek.target_us = av_rescale_q(Ticks(seconds), m_input->streams[m_video_index]->time_base, AV_TIME_BASE_Q);
    seek.video_stream = m_video_index;
    if (m_audio_on) seek.others.push_back(m_audio_index);
    std::vector<PacketPtr> read_ahead;
    if (seek_decodable(m_input.get(), seek, read_ahead) == SeekLanding::failed) {
        std::fprintf(stderr, "preview: cannot seek to %.3f s in %s\n", seconds, m_input->url);
        return false;
    }
    avcodec_flush_buffers(m_video.get());
    if (m_audio) avcodec_flush_buffers(m_audio.get());
    m_video_packets.clear();
    m_audio_packets.clear();
    for (PacketPtr& packet : read_ahead)
        (packet->stream_index == m_video_index ? m_video_packets : m_audio_packets)
            .push_back(std::move(packet));
    m_input_ended = m_video_flushed = m_audio_flushed = false;
    m_audio_started = false;
    m_shown.reset();
    m_ahead.reset();
    m_picture_path.close();
    m_picture_path_ended = false;
    m_last_pts = AV_NOPTS_VALUE;
    return DecodeAhead();
}

PacketPtr PreviewSource::TakePacket(int stream_index) {
    std::deque<PacketPtr>& queue = stream_index == m_video_index ? m_video_packets : m_audio_packets;
    if (!queue.empty()) {
        PacketPtr packet = std::move(queue.front());
        queue.pop_front();
        return packet;
    }
    while (!m_input_ended) {
        PacketPtr packet(av_packet_alloc());
        if (!packet) return nullptr;
        const int result = av_read_frame(m_input.get(), packet.get());
        if (result == AVERROR(EAGAIN)) continue;
        if (result < 0) {
            m_input_ended = true;
            break;
        }
        if (packet->stream_index == stream_index) return packet;
        std::deque<PacketPtr>* other = packet->stream_index == m_video_index ? &m_video_packets
                                       : packet->stream_index == m_audio_index && m_audio_on
                                           ? &m_audio_packets
                                           : nullptr;
        if (!other) continue;
        if (other->size() >= max_queued_packets) other->pop_front();
        other->push_back(std::move(packet));
    }
    return nullptr;
}

bool PreviewSource::DecodeAhead() {
    FramePtr shown(av_frame_alloc());
    if (!shown) return false;
    while (true) {
        if (m_picture_path.receive(shown.get()) == 0) {
            m_ahead = std::move(shown);
            return true;
        }
        if (m_picture_path_ended) return false;
        FramePtr decoded;
        if (!DecodePicture(&decoded)) {
            // The end of the video: what the path still holds (the deinterlacer's last picture) comes out.
            m_picture_path_ended = true;
            if (!m_picture_path.is_open()) return false;
            m_picture_path.send(nullptr);
            continue;
        }
        const bool newly_interlaced =
            decoded->interlaced_frame && m_picture_path.plan().deinterlace == Deinterlace::none;
        if (!m_picture_path.takes(decoded.get()) || newly_interlaced) {
            // The picture the file will have: upright and deinterlaced, by the converter's own path.
            const AVStream* video = m_input->streams[m_video_index];
            PicturePlan plan;
            describe_source_picture(&plan, decoded.get());
            plan.time_base = video->time_base;
            plan.turn = picture_turn_of_stream(video);
            const AVFieldOrder order = video->codecpar->field_order;
            if (decoded->interlaced_frame || (order != AV_FIELD_UNKNOWN && order != AV_FIELD_PROGRESSIVE))
                plan.deinterlace = Deinterlace::flagged;
            plan.subtitles = m_subtitles;
            // The screen shows standard light, as every output does: HDR pictures are tone mapped alike.
            plan.standard_light = true;
            if (!plan.brightness.stated()) plan.brightness = stated_brightness_of_stream(video);
            std::string reason;
            if (!m_picture_path.open(plan, &reason)) {
                std::fprintf(stderr, "preview: %s in %s\n", reason.c_str(), m_input->url);
                return false;
            }
        }
        if (m_picture_path.send(decoded.get()) < 0) return false;
    }
}

bool PreviewSource::DecodePicture(FramePtr* picture) {
    FramePtr frame(av_frame_alloc());
    if (!frame) return false;
    int errors = 0;
    while (errors < max_decode_errors) {
        const int received = avcodec_receive_frame(m_video.get(), frame.get());
        if (received == 0) {
            int64_t pts = frame->best_effort_timestamp;
            if (pts == AV_NOPTS_VALUE) pts = m_last_pts == AV_NOPTS_VALUE ? 0 : m_last_pts + m_frame_ticks;
            frame->pts = pts;
            m_last_pts = pts;
            if (m_decode_observer) m_decode_observer();
            *picture = std::move(frame);
            return true;
        }
        if (received == AVERROR_EOF) return false;
        if (received != AVERROR(EAGAIN)) {
            ++errors; // a damaged picture: go on with the next one
            continue;
        }
        if (m_video_flushed) return false;
        PacketPtr packet = TakePacket(m_video_index);
        if (!packet) {
            avcodec_send_packet(m_video.get(), nullptr);
            m_video_flushed = true;
            continue;
        }
        if (avcodec_send_packet(m_video.get(), packet.get()) < 0) ++errors;
    }
    return false;
}

bool PreviewSource::StartAudio(double from_seconds, double to_seconds, int sample_rate, int channels) {
    StopAudio();
    if (!m_audio || sample_rate <= 0 || channels <= 0) return false;
    AVChannelLayout in_layout{};
    if (av_channel_layout_copy(&in_layout, &m_audio->ch_layout) < 0) return false;
    if (in_layout.order == AV_CHANNEL_ORDER_UNSPEC) {
        const int count = in_layout.nb_channels;
        av_channel_layout_uninit(&in_layout);
        av_channel_layout_default(&in_layout, count);
    }
    AVChannelLayout out_layout{};
    av_channel_layout_default(&out_layout, channels);
    SwrContext* raw = nullptr;
    const int made = swr_alloc_set_opts2(&raw, &out_layout, AV_SAMPLE_FMT_S16, sample_rate, &in_layout,
                                         m_audio->sample_fmt, m_audio->sample_rate, 0, nullptr);
    av_channel_layout_uninit(&in_layout);
    av_channel_layout_uninit(&out_layout);
    SwrPtr resampler(raw);
    if (made < 0 || !resampler || swr_init(resampler.get()) < 0) return false;
    m_resampler = std::move(resampler);
    m_out_rate = sample_rate;
    m_out_channels = channels;
    m_audio_from = from_seconds;
    m_audio_to = to_seconds;
    m_audio_next_seconds = from_seconds;
    m_audio_on = true;
    // Both streams must start from the same place: the next PictureAt seeks.
    m_shown.reset();
    m_ahead.reset();
    return true;
}

void PreviewSource::StopAudio() {
    m_audio_on = false;
    m_audio_packets.clear();
    m_resampler.reset();
}

bool PreviewSource::ReadAudio(std::vector<int16_t>* samples) {
    if (!m_audio_on) return false;
    int errors = 0;
    while (errors < max_decode_errors) {
        const int received = avcodec_receive_frame(m_audio.get(), m_audio_frame.get());
        if (received == 0) {
            const size_t before = samples->size();
            const bool more = ConvertAudio(m_audio_frame.get(), samples);
            av_frame_unref(m_audio_frame.get());
            if (!more) m_audio_on = false;
            if (!more || samples->size() > before) return samples->size() > before;
            continue;
        }
        if (received == AVERROR_EOF) break;
        if (received != AVERROR(EAGAIN)) {
            ++errors;
            continue;
        }
        if (m_audio_flushed) break;
        PacketPtr packet = TakePacket(m_audio_index);
        if (!packet) {
            avcodec_send_packet(m_audio.get(), nullptr);
            m_audio_flushed = true;
            continue;
        }
        if (avcodec_send_packet(m_audio.get(), packet.get()) < 0) ++errors;
    }
    m_audio_on = false;
    return false;
}

bool PreviewSource::ConvertAudio(const AVFrame* frame, std::vector<int16_t>* samples) {
    const AVStream* stream = m_input->streams[m_audio_index];
    const double start = frame->best_effort_timestamp != AV_NOPTS_VALUE
                             ? double(frame->best_effort_timestamp) * av_q2d(stream->time_base) -
                                   double(m_start_us) / AV_TIME_BASE
                             : m_audio_next_seconds;
    if (frame->sample_rate > 0) m_audio_next_seconds = start + double(frame->nb_samples) / frame->sample_rate;

    const int capacity = swr_get_out_samples(m_resampler.get(), frame->nb_samples);
    if (capacity <= 0) return true;
    std::vector<int16_t> converted(size_t(capacity) * size_t(m_out_channels));
    uint8_t* out[] = {reinterpret_cast<uint8_t*>(converted.data())};
    const int count = swr_convert(m_resampler.get(), out, capacity,
                                  const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
    if (count <= 0) return true;

    // Keep only the samples inside the played range.
    const double rate = m_out_rate;
    const int first = std::clamp(int(std::ceil((m_audio_from - start) * rate - 1e-6)), 0, count);
    const int last = std::clamp(int(std::floor((m_audio_to - start) * rate + 1e-6)), first, count);
    if (!m_audio_started && first < last) {
        // Sound that begins after the play's start is preceded by silence, so it stays with the pictures.
        // Sound that begins much later is not played: the pictures keep their own time.
        const double gap_seconds = start + first / rate - m_audio_from;
        if (gap_seconds > max_silence_seconds) return false;
        if (gap_seconds > 1 / rate)
            samples->resize(samples->size() + size_t(gap_seconds * rate) * m_out_channels);
        m_audio_started = true;
    }
    samples->insert(samples->end(), converted.begin() + ptrdiff_t(first) * m_out_channels,
                    converted.begin() + ptrdiff_t(last) * m_out_channels);
    return start + count / rate < m_audio_to;
}
