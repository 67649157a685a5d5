// make_track_clip: the generator's picture, one tone per sound track and the subtitle cues, encoded and
// handed to the muxer through its interleaving queue, each stream in its own time base.
#include "tools/mediagen/track_clip.h"
#include "engine/ffmpeg_ptr.h"
#include "tools/mediagen/picture.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/mem.h>
}

#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>

namespace mediagen {
namespace {

// Every sound track runs at this rate and takes its reciprocal as time base, so a sound frame's
// pts is simply its count of samples written so far.
constexpr int sample_rate = 48000;

// The style header of the text subtitles: a plain style for SRT, and a large yellow one with a thick
// outline for ASS, so that burned ASS text shows its own style.
std::string ass_header(bool styled, int width, int height) {
    // The style sets a font size and outline from the picture: at a height of 240, ASS gets size
    // 40 with outline 3, and SRT gets size 24 with outline 1.
    char header[1024];
    std::snprintf(header, sizeof header,
                  "[Script Info]\nScriptType: v4.00+\nPlayResX: %d\nPlayResY: %d\n\n[V4+ Styles]\n"
                  "Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, BackColour, "
                  "Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, BorderStyle, Outline, "
                  "Shadow, Alignment, MarginL, MarginR, MarginV, Encoding\n"
                  "Style: Default,DejaVu Sans,%d,%s,&H000000FF,&H00000000,&H00000000,1,0,0,0,100,100,0,0,1,%d,0,2,"
                  "10,10,10,1\n\n[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, "
                  "Effect, Text\n",
                  width, height, styled ? height / 6 : height / 10, styled ? "&H0000FFFF" : "&H00FFFFFF",
                  styled ? 3 : 1);
    return header;
}

// One clip being written: `path` and `spec` are references, so the caller's objects must outlive
// it. `sounds`, `sound_streams` and `spec.sounds` match index for index, as do `subtitles`,
// `subtitle_streams` and `spec.subtitles`. `write` calls `open` first, which fills all of these
// before any packet is written.
struct Writer {
    const std::string& path;
    const TrackClipSpec& spec;
    std::string reason;
    OutputContextPtr output;
    CodecContextPtr video;
    AVStream* video_stream = nullptr;
    std::vector<CodecContextPtr> sounds;
    std::vector<AVStream*> sound_streams;
    std::vector<CodecContextPtr> subtitles;
    std::vector<AVStream*> subtitle_streams;

    // Returns false so a step can end with `return fail(...)`. Every caller returns at once, so
    // `reason` holds the first step that failed.
    bool fail(std::string why) {
        reason = std::move(why);
        return false;
    }

    // The clip's start offset in microseconds: 1.5 s gives 1500000.
    int64_t start_us() const { return int64_t(std::llround(spec.start_time_seconds * 1e6)); }

    // The encoder is found by name, and the new stream is attached to the output. `context` and
    // `stream` are slots the caller has already appended to its vectors. They are filled in place
    // here.
    bool add_stream(const char* encoder_name, CodecContextPtr& context, AVStream*& stream) {
        const AVCodec* codec = avcodec_find_encoder_by_name(encoder_name);
        if (!codec) return fail(std::string("no encoder ") + encoder_name);
        context.reset(avcodec_alloc_context3(codec));
        stream = avformat_new_stream(output.get(), nullptr);
        if (!context || !stream) return fail("out of memory");
        if (output->oformat->flags & AVFMT_GLOBALHEADER) context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        return true;
    }

    // The stream's time base starts as the encoder's, but the muxer may choose its own when the
    // header is written. That is why `write_packets` rescales each packet from
    // `context->time_base` to `stream->time_base`.
    bool open_stream(AVCodecContext* context, AVStream* stream, const std::string& language) {
        if (avcodec_open2(context, context->codec, nullptr) < 0)
            return fail(std::string("cannot open the encoder ") + context->codec->name);
        if (avcodec_parameters_from_context(stream->codecpar, context) < 0) return fail("out of memory");
        stream->time_base = context->time_base;
        if (!language.empty()) av_dict_set(&stream->metadata, "language", language.c_str(), 0);
        return true;
    }

    // Every stream and chapter has to exist before `avformat_write_header`, and the file has to be
    // opened before it. So the header is written last.
    bool open() {
        const bool ts = spec.container == "ts";
        if (!ts && spec.container != "mkv") return fail("tracks clips are mkv or ts");
        AVFormatContext* raw = nullptr;
        if (avformat_alloc_output_context2(&raw, nullptr, ts ? "mpegts" : "matroska", path.c_str()) < 0)
            return fail("cannot make the output");
        output.reset(raw);
        if (!add_stream(ts ? "mpeg2video" : "mpeg4", video, video_stream)) return false;
        video->width = spec.width;
        video->height = spec.height;
        video->pix_fmt = AV_PIX_FMT_YUV420P;
        // The time base is the inverse of the frame rate, so a picture's pts is its frame index:
        // 25/1 gives 1/25.
        video->time_base = av_inv_q(spec.frame_rate);
        video->framerate = spec.frame_rate;
        video->bit_rate = 800000;
        video->gop_size = 12;
        if (!open_stream(video.get(), video_stream, "")) return false;
        for (const SoundTrack& sound : spec.sounds) {
            sounds.emplace_back();
            // A null slot is appended first, and `add_stream` fills it through its reference.
            sound_streams.push_back(nullptr);
            if (!add_stream("mp2", sounds.back(), sound_streams.back())) return false;
            AVCodecContext* c = sounds.back().get();
            c->sample_rate = sample_rate;
            c->sample_fmt = AV_SAMPLE_FMT_S16;
            av_channel_layout_default(&c->ch_layout, 2);
            c->bit_rate = 128000;
            c->time_base = AVRational{1, sample_rate};
            if (!open_stream(c, sound_streams.back(), sound.language)) return false;
            if (sound.is_default) sound_streams.back()->disposition |= AV_DISPOSITION_DEFAULT;
        }
        for (const SubtitleTrack& track : spec.subtitles) {
            const bool text = track.codec == "subrip" || track.codec == "ass";
            // In a TS clip, any codec but dvbsub fails here, before the unknown-codec test below.
            if (ts && track.codec != "dvbsub") return fail("a ts clip carries dvbsub subtitles only");
            if (!text && track.codec != "dvdsub" && track.codec != "dvbsub")
                return fail("unknown subtitle codec " + track.codec);
            subtitles.emplace_back();
            subtitle_streams.push_back(nullptr);
            // The codec word names the encoder directly: "subrip", "ass", "dvdsub" or "dvbsub".
            if (!add_stream(track.codec.c_str(), subtitles.back(), subtitle_streams.back())) return false;
            AVCodecContext* c = subtitles.back().get();
            // Subtitle cues are timed in milliseconds.
            c->time_base = AVRational{1, 1000};
            c->width = spec.width;
            c->height = spec.height;
            const std::string header = ass_header(track.codec == "ass", spec.width, spec.height);
            // One extra zeroed byte leaves the header text null-terminated. The buffer then
            // belongs to the codec context.
            c->subtitle_header = static_cast<uint8_t*>(av_mallocz(header.size() + 1));
            if (!c->subtitle_header) return fail("out of memory");
            std::memcpy(c->subtitle_header, header.data(), header.size());
            c->subtitle_header_size = int(header.size());
            if (!open_stream(c, subtitle_streams.back(), track.language)) return false;
            AVStream* stream = subtitle_streams.back();
            if (track.forced) stream->disposition |= AV_DISPOSITION_FORCED;
            if (track.is_default) stream->disposition |= AV_DISPOSITION_DEFAULT;
        }
        // Chapters are written only for MKV; a TS clip leaves `spec.chapters` out without an
        // error.
        if (!ts)
            for (const Chapter& chapter : spec.chapters) {
                auto* made = static_cast<AVChapter*>(av_mallocz(sizeof(AVChapter)));
                // If the append fails, the chapter is not held by the output, so it is freed here
                // before returning.
                if (!made ||
                    av_dynarray_add_nofree(&output->chapters, reinterpret_cast<int*>(&output->nb_chapters), made) < 0) {
                    av_free(made);
                    return fail("out of memory");
                }
                // The id is the count after appending, so chapter ids start at 1.
                made->id = int64_t(output->nb_chapters);
                made->time_base = AVRational{1, 1000};
                // Chapters are shifted by the clip's start time, in milliseconds: a start of 2 s
                // with a start time of 10 s gives 12000.
                made->start = std::llround((chapter.start_seconds + spec.start_time_seconds) * 1000);
                made->end = std::llround((chapter.end_seconds + spec.start_time_seconds) * 1000);
                av_dict_set(&made->metadata, "title", chapter.title.c_str(), 0);
            }
        if (avio_open(&output->pb, path.c_str(), AVIO_FLAG_WRITE) < 0) return fail("cannot write " + path);
        if (avformat_write_header(output.get(), nullptr) < 0) return fail("cannot write the header");
        return true;
    }

    // A null `frame` flushes the encoder. The loop drains every packet the encoder has ready,
    // stopping when it needs more input or has ended. Each packet's pts and dts are moved by the
    // start offset in the stream's time base: 10 s in a 1/1000 base adds 10000.
    bool write_packets(AVCodecContext* context, AVStream* stream, const AVFrame* frame) {
        if (avcodec_send_frame(context, frame) < 0) return fail("encoding failed");
        PacketPtr packet(av_packet_alloc());
        if (!packet) return fail("out of memory");
        while (avcodec_receive_packet(context, packet.get()) >= 0) {
            av_packet_rescale_ts(packet.get(), context->time_base, stream->time_base);
            const int64_t offset = av_rescale_q(start_us(), AV_TIME_BASE_Q, stream->time_base);
            if (packet->pts != AV_NOPTS_VALUE) packet->pts += offset;
            if (packet->dts != AV_NOPTS_VALUE) packet->dts += offset;
            packet->stream_index = stream->index;
            if (av_interleaved_write_frame(output.get(), packet.get()) < 0) return fail("writing failed");
        }
        return true;
    }

    // A white box with a black edge over the lower fifth of the picture, in four palette colours.
    bool write_picture_cue(size_t track, const SubtitleCue& cue) {
        AVCodecContext* c = subtitles[track].get();
        AVStream* stream = subtitle_streams[track];
        // The box size is rounded down to even numbers: at 320x240 it is 240x48. Index 1 fills the
        // box and index 2 draws a 3-pixel edge.
        const int w = spec.width * 3 / 4 & ~1, h = spec.height / 5 & ~1;
        std::vector<uint8_t> indexes(size_t(w) * size_t(h), 1);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (x < 3 || y < 3 || x >= w - 3 || y >= h - 3) indexes[size_t(y) * size_t(w) + size_t(x)] = 2;
        // Index 0 is fully transparent, 1 opaque white and 2 opaque black. Grey at index 3 is not
        // drawn by the box.
        uint32_t palette[4] = {0x00000000, 0xFFFFFFFF, 0xFF000000, 0xFF808080};
        AVSubtitleRect rect{};
        rect.type = SUBTITLE_BITMAP;
        // The box is centred across the picture and sits a twentieth of the height above the
        // bottom: at 240 high, y = 240 - 48 - 12 = 180.
        rect.x = (spec.width - w) / 2;
        rect.y = spec.height - h - spec.height / 20;
        rect.w = w;
        rect.h = h;
        rect.nb_colors = 4;
        rect.data[0] = indexes.data();
        rect.linesize[0] = w;
        rect.data[1] = reinterpret_cast<uint8_t*>(palette);
        // Four palette entries of 4 bytes each.
        rect.linesize[1] = 4 * 4;
        AVSubtitleRect* rects[1] = {&rect};
        const bool dvb = c->codec_id == AV_CODEC_ID_DVB_SUBTITLE;
        // DVB shows a page until the next one clears it; DVD states how long it shows.
        for (int clear = 0; clear < (dvb ? 2 : 1); ++clear) {
            AVSubtitle sub{};
            const double at = clear ? cue.end_seconds : cue.start_seconds;
            // The cue time is in microseconds without the start offset; `write_subtitle` adds the
            // offset to the packet.
            sub.pts = std::llround(at * 1e6);
            sub.end_display_time = uint32_t(std::llround((cue.end_seconds - cue.start_seconds) * 1000));
            // A DVB clearing page has no display time. A DVB page that shows the box keeps the
            // cue's length, as DVD does.
            if (dvb) sub.end_display_time = clear ? 0 : sub.end_display_time;
            sub.num_rects = clear ? 0 : 1;
            sub.rects = clear ? nullptr : rects;
            // The showing packet lasts the cue's length, and a clearing packet lasts 0.
            if (!write_subtitle(c, stream, sub, at, clear ? 0.0 : cue.end_seconds - cue.start_seconds)) return false;
        }
        return true;
    }

    bool write_text_cue(size_t track, const SubtitleCue& cue) {
        AVCodecContext* c = subtitles[track].get();
        // The fields are those of libavcodec's ASS rectangle text: read order 0, layer 0, style
        // Default, no name, zero margins and no effect, then the words. The times come from `sub`
        // instead.
        const std::string line = "0,0,Default,,0,0,0,," + cue.text;
        AVSubtitleRect rect{};
        rect.type = SUBTITLE_ASS;
        // `line` lives until `write_subtitle` has encoded it, before this function returns.
        rect.ass = const_cast<char*>(line.c_str());
        AVSubtitleRect* rects[1] = {&rect};
        AVSubtitle sub{};
        sub.pts = std::llround(cue.start_seconds * 1e6);
        sub.end_display_time = uint32_t(std::llround((cue.end_seconds - cue.start_seconds) * 1000));
        sub.num_rects = 1;
        sub.rects = rects;
        return write_subtitle(c, subtitle_streams[track], sub, cue.start_seconds, cue.end_seconds - cue.start_seconds);
    }

    bool write_subtitle(AVCodecContext* c, AVStream* stream, const AVSubtitle& sub, double at, double length) {
        // The encoder writes into a 1 MiB scratch buffer. Only the `size` bytes it used are copied
        // into a packet of exactly that size.
        std::vector<uint8_t> buffer(1 << 20);
        const int size = avcodec_encode_subtitle(c, buffer.data(), int(buffer.size()), &sub);
        if (size < 0) return fail("subtitle encoding failed");
        PacketPtr packet(av_packet_alloc());
        if (!packet || av_new_packet(packet.get(), size) < 0) return fail("out of memory");
        std::memcpy(packet->data, buffer.data(), size_t(size));
        // Subtitles are not reordered, so dts equals pts. A cue at 2.5 s with a start time of 10 s
        // gives 12500000 µs, which is 12500 in a 1/1000 base.
        packet->pts = packet->dts =
            av_rescale_q(std::llround((at + spec.start_time_seconds) * 1e6), AV_TIME_BASE_Q, stream->time_base);
        packet->duration = av_rescale_q(std::llround(length * 1e6), AV_TIME_BASE_Q, stream->time_base);
        packet->stream_index = stream->index;
        if (av_interleaved_write_frame(output.get(), packet.get()) < 0) return fail("writing subtitles failed");
        return true;
    }

    bool write() {
        if (!open()) return false;
        // This is the picture count: 4 s at 25/1 gives 100. The loop below runs one step further,
        // to index 100. That step writes no picture, only the remaining sound and cues.
        const int64_t frames = std::llround(spec.duration_seconds * av_q2d(spec.frame_rate));
        std::vector<int64_t> samples_done(sounds.size(), 0);
        std::vector<size_t> next_cue(subtitles.size(), 0);
        FramePtr picture(av_frame_alloc());
        FramePtr sound(av_frame_alloc());
        if (!picture || !sound) return fail("out of memory");
        for (int64_t index = 0; index <= frames; ++index) {
            const double now = double(index) / av_q2d(spec.frame_rate);
            // Sound up to this picture's time, then the cues that start before it, then the picture.
            for (size_t s = 0; s < sounds.size(); ++s) {
                AVCodecContext* c = sounds[s].get();
                // Sound is wanted up to this picture's time, or up to the full duration on the
                // last step. Only whole encoder frames are sent: at index 1 (0.04 s) 1920 samples
                // are wanted, so one 1152-sample MP2 frame goes out. At 4 s, 192000 are wanted,
                // but only 166 frames (191232 samples) fit. The shorter tail is never written.
                const int64_t wanted = index == frames ? std::llround(spec.duration_seconds * sample_rate)
                                                       : std::llround(now * sample_rate);
                while (samples_done[s] + c->frame_size <= wanted) {
                    av_frame_unref(sound.get());
                    sound->format = c->sample_fmt;
                    sound->nb_samples = c->frame_size;
                    sound->sample_rate = sample_rate;
                    if (av_channel_layout_copy(&sound->ch_layout, &c->ch_layout) < 0 ||
                        av_frame_get_buffer(sound.get(), 0) < 0)
                        return fail("out of memory");
                    auto* data = reinterpret_cast<int16_t*>(sound->data[0]);
                    for (int i = 0; i < c->frame_size; ++i) {
                        // The time comes from the running sample count, so the tone stays
                        // continuous across frames. It is at half of full scale, with the same
                        // value in both interleaved channels.
                        const double t = double(samples_done[s] + i) / sample_rate;
                        const auto value =
                            int16_t(std::lround(0.5 * 32767 * std::sin(2 * std::numbers::pi * spec.sounds[s].tone_hz * t)));
                        data[2 * i] = data[2 * i + 1] = value;
                    }
                    sound->pts = samples_done[s];
                    samples_done[s] += c->frame_size;
                    if (!write_packets(c, sound_streams[s], sound.get())) return false;
                }
            }
            for (size_t t = 0; t < subtitles.size(); ++t) {
                const std::vector<SubtitleCue>& cues = spec.subtitles[t].cues;
                // Cues are taken in the order given: a cue waits behind an earlier-listed one that
                // starts later. On the last step, every remaining cue is written whatever its
                // start.
                while (next_cue[t] < cues.size() && (cues[next_cue[t]].start_seconds <= now || index == frames)) {
                    const SubtitleCue& cue = cues[next_cue[t]++];
                    const bool text = spec.subtitles[t].codec == "subrip" || spec.subtitles[t].codec == "ass";
                    if (!(text ? write_text_cue(t, cue) : write_picture_cue(t, cue))) return false;
                }
            }
            if (index == frames) break;
            av_frame_unref(picture.get());
            picture->format = AV_PIX_FMT_YUV420P;
            picture->width = spec.width;
            picture->height = spec.height;
            if (av_frame_get_buffer(picture.get(), 0) < 0) return fail("out of memory");
            draw_picture(picture.get(), int(index));
            // In the 1/frame-rate time base, the frame index is the pts.
            picture->pts = index;
            if (!write_packets(video.get(), video_stream, picture.get())) return false;
        }
        // Null frames drain the pictures and sound frames the encoders still hold, before the
        // trailer is written; subtitles are encoded at once and hold none.
        if (!write_packets(video.get(), video_stream, nullptr)) return false;
        for (size_t s = 0; s < sounds.size(); ++s)
            if (!write_packets(sounds[s].get(), sound_streams[s], nullptr)) return false;
        if (av_write_trailer(output.get()) < 0) return fail("cannot finish the file");
        return true;
    }
};

std::string srt_time(double seconds) {
    // A negative time is clamped to zero. For example, 3723.5 s is 3723500 ms, which gives
    // 01:02:03,500.
    const long long ms = std::llround(std::max(seconds, 0.0) * 1000);
    char text[32];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld,%03lld", ms / 3600000, ms / 60000 % 60, ms / 1000 % 60,
                  ms % 1000);
    return text;
}

} // namespace

bool make_track_clip(const std::string& path, const TrackClipSpec& spec, std::string* error) {
    // The values follow the order the members are declared in, with every vector and pointer
    // empty.
    Writer writer{path, spec, {}, {}, {}, nullptr, {}, {}, {}, {}};
    const bool written = writer.write();
    // When `error` is null, the reason is dropped.
    if (!written && error) *error = writer.reason;
    return written;
}

// Each cue becomes a number from 1, a time line and its text, followed by a blank line. An empty
// list gives an empty string.
std::string srt_text(const std::vector<SubtitleCue>& cues) {
    std::string text;
    for (size_t i = 0; i < cues.size(); ++i)
        text += std::to_string(i + 1) + "\n" + srt_time(cues[i].start_seconds) + " --> " +
                srt_time(cues[i].end_seconds) + "\n" + cues[i].text + "\n\n";
    return text;
}

} // namespace mediagen
