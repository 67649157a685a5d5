/*
 * Reads generated clips back for the generator tests. decode_clip opens a file with libavformat,
 * records what the container states, and opens decoders for the best video stream and the best
 * audio stream. It then sends each packet to its stream's decoder and drains the frames, keeping
 * each picture's time stamp and drawn frame index plus every sample of the first audio channel.
 * Both decoders are flushed after the last packet. tone_frequency measures a tone from those
 * samples, and demux_clip lists every packet of every stream without decoding.
 */
#include "tools/decoded_clip.h"

#include "engine/ffmpeg_ptr.h"
#include "tools/mediagen/mediagen.h"

#include <cmath>

namespace {

// Returns the first channel's sample at index as a float, scaled by the format's full range: S16
// by 32768, S32 by 2^31, U8 centred on 128. Planar formats keep channel 0 alone in the first
// plane, so the index is used as is. Packed formats interleave channels, so with 2 channels sample
// 3 sits at position 6. Any other format gives 0.
float sample_at(const AVFrame* frame, int index) {
    const auto format = static_cast<AVSampleFormat>(frame->format);
    const bool planar = av_sample_fmt_is_planar(format);
    const int position = planar ? index : index * frame->ch_layout.nb_channels;
    const uint8_t* data = frame->extended_data[0];
    switch (av_get_packed_sample_fmt(format)) {
    case AV_SAMPLE_FMT_S16:
        return reinterpret_cast<const int16_t*>(data)[position] / 32768.0f;
    case AV_SAMPLE_FMT_S32:
        return static_cast<float>(reinterpret_cast<const int32_t*>(data)[position] / 2147483648.0);
    case AV_SAMPLE_FMT_FLT:
        return reinterpret_cast<const float*>(data)[position];
    case AV_SAMPLE_FMT_DBL:
        return static_cast<float>(reinterpret_cast<const double*>(data)[position]);
    case AV_SAMPLE_FMT_U8:
        return (data[position] - 128) / 128.0f;
    default:
        return 0;
    }
}

// Holds one stream's decoder. index stays -1 and codec stays empty when the clip has no stream of
// that type.
struct StreamDecoder {
    int index = -1;
    AVStream* stream = nullptr;
    CodecContextPtr codec;
};

// A clip without a stream of this type is not an error: the function returns true with the decoder
// left empty, and callers test codec. Only a stream that is found but cannot be decoded fails and
// fills *error.
bool open_decoder(AVFormatContext* in, AVMediaType type, StreamDecoder* decoder, std::string* error) {
    decoder->index = av_find_best_stream(in, type, -1, -1, nullptr, 0);
    if (decoder->index < 0) return true;
    decoder->stream = in->streams[decoder->index];
    const AVCodec* codec = avcodec_find_decoder(decoder->stream->codecpar->codec_id);
    // The comma expression sets the error and returns false in a single statement.
    if (!codec) return *error = "no decoder", false;
    decoder->codec.reset(avcodec_alloc_context3(codec));
    if (!decoder->codec ||
        avcodec_parameters_to_context(decoder->codec.get(), decoder->stream->codecpar) < 0 ||
        avcodec_open2(decoder->codec.get(), codec, nullptr) < 0)
        return *error = "cannot open the decoder", false;
    return true;
}

} // namespace

std::optional<DecodedClip> decode_clip(const std::string& path, std::string* error, int scale_width,
                                       int scale_height) {
    AVFormatContext* raw = nullptr;
    if (avformat_open_input(&raw, path.c_str(), nullptr, nullptr) < 0) {
        *error = "cannot open " + path;
        return std::nullopt;
    }
    InputContextPtr in(raw);
    if (avformat_find_stream_info(raw, nullptr) < 0) {
        *error = "cannot read stream information";
        return std::nullopt;
    }

    DecodedClip clip;
    clip.format_name = raw->iformat->name;
    clip.stream_count = raw->nb_streams;
    // The container's start and duration are in AV_TIME_BASE units, which are microseconds:
    // 1500000 gives 1.5 s. Unknown values leave the optionals empty.
    if (raw->start_time != AV_NOPTS_VALUE) clip.start_seconds = raw->start_time / double(AV_TIME_BASE);
    if (raw->duration != AV_NOPTS_VALUE) clip.duration_seconds = raw->duration / double(AV_TIME_BASE);

    StreamDecoder video, audio;
    // When the video decoder fails, audio is never tried, and the whole decode returns empty.
    if (!open_decoder(raw, AVMEDIA_TYPE_VIDEO, &video, error) ||
        !open_decoder(raw, AVMEDIA_TYPE_AUDIO, &audio, error))
        return std::nullopt;
    if (video.codec) {
        DecodedVideo v;
        const AVCodecParameters* par = video.stream->codecpar;
        v.codec = par->codec_id;
        v.codec_tag = par->codec_tag;
        v.width = par->width;
        v.height = par->height;
        v.time_base = video.stream->time_base;
        v.avg_frame_rate = video.stream->avg_frame_rate;
        clip.video = v;
    }
    if (audio.codec) {
        DecodedAudio a;
        const AVCodecParameters* par = audio.stream->codecpar;
        a.codec = par->codec_id;
        a.sample_rate = par->sample_rate;
        a.channels = par->ch_layout.nb_channels;
        // Stays NaN until a decoded audio frame sets it. A frame with no stamp leaves it NaN, so
        // the next stamped frame is taken instead.
        a.first_time_seconds = NAN;
        if (audio.stream->start_time != AV_NOPTS_VALUE)
            a.start_seconds = audio.stream->start_time * av_q2d(audio.stream->time_base);
        // A zero or negative stated duration is treated as no duration.
        if (audio.stream->duration != AV_NOPTS_VALUE && audio.stream->duration > 0)
            a.duration_seconds = audio.stream->duration * av_q2d(audio.stream->time_base);
        clip.audio = a;
    }

    SwsPtr scaler;
    FramePtr scaled;
    PacketPtr packet(av_packet_alloc());
    FramePtr frame(av_frame_alloc());
    // Drains every frame the decoder has ready. EAGAIN means it needs more input and EOF means it
    // is fully flushed, and both end the loop as success. Each frame's time is its best-effort
    // stamp in the stream's time base, or NaN when it has none.
    auto take_frames = [&](StreamDecoder& decoder) -> bool {
        while (true) {
            const int err = avcodec_receive_frame(decoder.codec.get(), frame.get());
            if (err == AVERROR(EAGAIN) || err == AVERROR_EOF) return true;
            if (err < 0) return *error = "decoding failed", false;
            const double time = frame->best_effort_timestamp == AV_NOPTS_VALUE
                                    ? NAN
                                    : frame->best_effort_timestamp * av_q2d(decoder.stream->time_base);
            // The frame's stream is told apart by the address of the decoder object that produced
            // it.
            if (&decoder == &video) {
                const AVFrame* picture = frame.get();
                // The scaler and its target frame are built from the first picture's size and
                // format and never rebuilt. scale_height only counts when scale_width is above
                // zero.
                if (scale_width > 0) {
                    if (!scaler) {
                        scaler.reset(sws_getContext(frame->width, frame->height,
                                                    static_cast<AVPixelFormat>(frame->format), scale_width,
                                                    scale_height, AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr,
                                                    nullptr, nullptr));
                        scaled.reset(av_frame_alloc());
                        scaled->format = AV_PIX_FMT_YUV420P;
                        scaled->width = scale_width;
                        scaled->height = scale_height;
                        if (!scaler || av_frame_get_buffer(scaled.get(), 0) < 0)
                            return *error = "scaling", false;
                    }
                    sws_scale(scaler.get(), frame->data, frame->linesize, 0, frame->height, scaled->data,
                              scaled->linesize);
                    picture = scaled.get();
                }
                clip.video->times_seconds.push_back(time);
                // The index is read from the luma plane alone: data[0] with its line size.
                clip.video->indexes.push_back(mediagen::read_frame_index(
                    picture->data[0], picture->linesize[0], picture->width, picture->height));
            } else {
                if (std::isnan(clip.audio->first_time_seconds)) clip.audio->first_time_seconds = time;
                // Only channel 0 is kept, one float per sample.
                for (int i = 0; i < frame->nb_samples; ++i)
                    clip.audio->first_channel.push_back(sample_at(frame.get(), i));
            }
            // The frame is unreferenced so the next receive can reuse it.
            av_frame_unref(frame.get());
        }
    };

    while (av_read_frame(raw, packet.get()) >= 0) {
        // Packets of any other stream, such as a second video stream or cover art, are read and
        // dropped.
        StreamDecoder* decoder = packet->stream_index == video.index   ? &video
                                 : packet->stream_index == audio.index ? &audio
                                                                       : nullptr;
        if (decoder) {
            // A refused video packet ends the decode with an error. A refused audio packet is
            // passed over, and its decoder is still drained.
            if (avcodec_send_packet(decoder->codec.get(), packet.get()) < 0 && decoder == &video) {
                *error = "the video decoder refused a packet";
                return std::nullopt;
            }
            if (!take_frames(*decoder)) return std::nullopt;
        }
        av_packet_unref(packet.get());
    }
    // A null packet puts each opened decoder into draining mode. That releases the frames it still
    // holds, such as reordered pictures, before the clip is returned.
    for (StreamDecoder* decoder : {&video, &audio}) {
        if (!decoder->codec) continue;
        avcodec_send_packet(decoder->codec.get(), nullptr);
        if (!take_frames(*decoder)) return std::nullopt;
    }
    return clip;
}

// Counts rising zero crossings between the skipped ends. n crossings span n - 1 periods, so the
// frequency is (n - 1) * rate divided by the number of samples between the first and last
// crossing. For example, 11 crossings 1000 samples apart at 44100 Hz give 441 Hz. Fewer than two
// crossings give 0.
double tone_frequency(const std::vector<float>& samples, int sample_rate, size_t skip) {
    // More than two samples must remain once skip is taken off each end.
    if (samples.size() <= 2 * skip + 2) return 0;
    // Count rising crossings with a little hysteresis so that codec noise near zero is not counted.
    const float hysteresis = 0.05f;
    size_t first = 0, last = 0;
    int crossings = 0;
    // The starting side comes from the sign of the first kept sample. After that, a rise counts
    // only above +0.05 and a fall only below -0.05.
    bool below = samples[skip] < 0;
    for (size_t i = skip + 1; i < samples.size() - skip; ++i) {
        if (below && samples[i] > hysteresis) {
            below = false;
            if (crossings == 0) first = i;
            last = i;
            ++crossings;
        } else if (!below && samples[i] < -hysteresis) {
            below = true;
        }
    }
    if (crossings < 2) return 0;
    return (crossings - 1) * double(sample_rate) / double(last - first);
}

// Returns one entry per stream, in libavformat's stream order. Each entry holds every packet's
// stamps, size, flags and whether it carries skip-samples side data, and nothing is decoded.
std::optional<std::vector<DemuxedStream>> demux_clip(const std::string& path, std::string* error) {
    AVFormatContext* raw = nullptr;
    if (avformat_open_input(&raw, path.c_str(), nullptr, nullptr) < 0) {
        *error = "cannot open " + path;
        return std::nullopt;
    }
    InputContextPtr in(raw);
    // Some containers (FLV) declare their streams only as their packets come.
    std::vector<DemuxedStream> streams(raw->nb_streams);
    // The index count is taken before stream probing and before any packet is read, so it shows
    // only what the container's own index gave at opening.
    for (unsigned i = 0; i < raw->nb_streams; ++i)
        streams[i].index_entries = avformat_index_get_entries_count(raw->streams[i]);
    if (avformat_find_stream_info(raw, nullptr) < 0) {
        *error = "cannot read stream information";
        return std::nullopt;
    }
    PacketPtr packet(av_packet_alloc());
    while (av_read_frame(raw, packet.get()) >= 0) {
        // Streams that appear during the read grow the vector, so their packets are kept.
        if (streams.size() < raw->nb_streams) streams.resize(raw->nb_streams);
        if (packet->stream_index >= 0 && static_cast<size_t>(packet->stream_index) < streams.size()) {
            DemuxedPacket p;
            p.pts = packet->pts;
            p.dts = packet->dts;
            p.size = packet->size;
            p.flags = packet->flags;
            // Only the presence of skip-samples side data is recorded, not the counts it holds.
            p.skips_samples = av_packet_get_side_data(packet.get(), AV_PKT_DATA_SKIP_SAMPLES, nullptr);
            streams[packet->stream_index].packets.push_back(p);
        }
        av_packet_unref(packet.get());
    }
    // The vector is matched to the final stream count so every stream gets its metadata below.
    streams.resize(raw->nb_streams);
    for (unsigned i = 0; i < raw->nb_streams; ++i) {
        const AVStream* st = raw->streams[i];
        streams[i].type = st->codecpar->codec_type;
        streams[i].codec = st->codecpar->codec_id;
        streams[i].time_base = st->time_base;
        streams[i].start_time = st->start_time;
        streams[i].bit_rate = st->codecpar->bit_rate;
    }
    return streams;
}
