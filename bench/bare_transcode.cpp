// The reference for the engine's overhead: the same job as the engine's H.264 setting (decode, scale to
// 320x240, libx264 at 768 kbit/s Constrained Baseline, AAC 128 kbit/s, MP4) written as the plainest loop
// over the same library calls, with no sync, no FIFO, no report and no host hooks.
#include "bench/bare_transcode.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <cstdio>
#include <vector>

namespace {

// Pairs an encoder with its output stream, so that packets can be moved from the encoder's time
// base to the stream's.
struct Encoded {
    AVCodecContext* encoder = nullptr;
    AVStream* stream = nullptr;
};

// Takes every packet the encoder has ready and stops when it asks for more input or has ended. The
// timestamps are rescaled because the MP4 muxer may replace the stream's time base when the header
// is written. For example, pts 3 at 1/25 is 0.12 s, which is 1536 in a 1/12800 base.
void write_all(AVFormatContext* out, Encoded& e, AVPacket* packet) {
    while (avcodec_receive_packet(e.encoder, packet) >= 0) {
        av_packet_rescale_ts(packet, e.encoder->time_base, e.stream->time_base);
        packet->stream_index = e.stream->index;
        av_interleaved_write_frame(out, packet);
    }
}

} // namespace

// Returns 1 when the input cannot be opened, lacks either a video or an audio stream, or the
// header cannot be written.
int bare_transcode(const char* input_path, const char* output_path) {
    AVFormatContext* in = nullptr;
    if (avformat_open_input(&in, input_path, nullptr, nullptr) < 0) return 1;
    avformat_find_stream_info(in, nullptr);
    const int vi = av_find_best_stream(in, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const int ai = av_find_best_stream(in, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (vi < 0 || ai < 0) return 1;

    // Slot 0 is the video decoder and slot 1 the audio decoder, in the same order as `indices`.
    AVCodecContext* decoders[2] = {};
    const int indices[2] = {vi, ai};
    for (int i = 0; i < 2; ++i) {
        const AVCodecParameters* par = in->streams[indices[i]]->codecpar;
        const AVCodec* codec = avcodec_find_decoder(par->codec_id);
        decoders[i] = avcodec_alloc_context3(codec);
        avcodec_parameters_to_context(decoders[i], par);
        // Lets the decoder read the packets' timestamps in the input stream's own units.
        decoders[i]->pkt_timebase = in->streams[indices[i]]->time_base;
        // A thread count of 0 lets the library choose how many threads to use.
        decoders[i]->thread_count = 0;
        avcodec_open2(decoders[i], codec, nullptr);
    }

    AVFormatContext* out = nullptr;
    // The MP4 muxer is asked for by name, so the output path's extension does not choose the
    // format.
    avformat_alloc_output_context2(&out, nullptr, "mp4", output_path);
    Encoded video, audio;
    const AVCodec* x264 = avcodec_find_encoder_by_name("libx264");
    video.encoder = avcodec_alloc_context3(x264);
    video.encoder->width = 320;
    video.encoder->height = 240;
    video.encoder->pix_fmt = AV_PIX_FMT_YUV420P;
    // At 1/25 each pts is a frame count, which is what `video_pts++` relies on.
    video.encoder->time_base = {1, 25};
    video.encoder->framerate = {25, 1};
    video.encoder->bit_rate = 768000;
    video.encoder->level = 30;
    video.encoder->thread_count = 0;
    // MP4 keeps codec headers in the file header rather than in the stream, so the flag has to be
    // set before `avcodec_open2`.
    video.encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    // Coder 0 selects CAVLC, which the baseline profile requires.
    av_opt_set(video.encoder->priv_data, "coder", "0", 0);
    av_opt_set(video.encoder->priv_data, "profile", "baseline", 0);
    avcodec_open2(video.encoder, x264, nullptr);
    const AVCodec* aac = avcodec_find_encoder_by_name("aac");
    audio.encoder = avcodec_alloc_context3(aac);
    audio.encoder->sample_rate = 44100;
    audio.encoder->sample_fmt = AV_SAMPLE_FMT_FLTP;
    av_channel_layout_default(&audio.encoder->ch_layout, 2);
    audio.encoder->bit_rate = 128000;
    // At 1/44100 an audio pts counts samples, which is how `audio_pts` is advanced.
    audio.encoder->time_base = {1, 44100};
    audio.encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    avcodec_open2(audio.encoder, aac, nullptr);
    // Video is created first, so it is stream 0. Parameters are copied after the encoders are
    // opened, so the global headers they produced are included.
    for (Encoded* e : {&video, &audio}) {
        e->stream = avformat_new_stream(out, nullptr);
        avcodec_parameters_from_context(e->stream->codecpar, e->encoder);
        e->stream->time_base = e->encoder->time_base;
    }
    avio_open(&out->pb, output_path, AVIO_FLAG_WRITE);
    if (avformat_write_header(out, nullptr) < 0) return 1;

    const AVCodecContext* vdec = decoders[0];
    // Built once from the decoder's size and pixel format as opened.
    SwsContext* scaler = sws_getContext(vdec->width, vdec->height, vdec->pix_fmt, 320, 240,
                                        AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr, nullptr);
    SwrContext* resampler = nullptr;
    // Converts from the decoder's layout, format and rate to the encoder's 44.1 kHz stereo planar
    // float.
    swr_alloc_set_opts2(&resampler, &audio.encoder->ch_layout, AV_SAMPLE_FMT_FLTP, 44100,
                        &decoders[1]->ch_layout, decoders[1]->sample_fmt, decoders[1]->sample_rate, 0,
                        nullptr);
    swr_init(resampler);
    // Regroups the resampler's output into the encoder's fixed `frame_size` chunks. 4096 samples
    // is only the starting capacity, because writes grow it.
    AVAudioFifo* fifo = av_audio_fifo_alloc(AV_SAMPLE_FMT_FLTP, 2, 4096);

    AVPacket* packet = av_packet_alloc();
    AVPacket* encoded = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    int64_t video_pts = 0, audio_pts = 0;
    // Two plane pointers for the planar stereo buffer that `av_samples_alloc` fills.
    std::vector<uint8_t*> converted(2);

    // Drains every frame the decoder `which` has ready; 0 is video and 1 is audio.
    auto take_frames = [&](int which) {
        while (avcodec_receive_frame(decoders[which], frame) >= 0) {
            if (which == 0) {
                AVFrame* scaled = av_frame_alloc();
                scaled->format = AV_PIX_FMT_YUV420P;
                scaled->width = 320;
                scaled->height = 240;
                av_frame_get_buffer(scaled, 0);
                sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, scaled->data,
                          scaled->linesize);
                // The pts is a running count, not the source time. For example, 300 frames of a 30
                // fps, 10 s source play for 12 s at 25 fps.
                scaled->pts = video_pts++;
                avcodec_send_frame(video.encoder, scaled);
                av_frame_free(&scaled);
                write_all(out, video, encoded);
            } else {
                // An upper bound on the output for this input, including samples the resampler
                // still holds.
                const int room = swr_get_out_samples(resampler, frame->nb_samples);
                // One allocation holds both planes. `converted[0]` owns it, so freeing that
                // pointer releases the whole buffer.
                av_samples_alloc(converted.data(), nullptr, 2, room, AV_SAMPLE_FMT_FLTP, 0);
                const int got =
                    swr_convert(resampler, converted.data(), room,
                                const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
                av_audio_fifo_write(fifo, reinterpret_cast<void**>(converted.data()), got);
                av_freep(&converted[0]);
                // Only whole encoder frames are sent. With a frame size of 1024, 3000 buffered
                // samples give two chunks and leave 952 for the next call.
                while (av_audio_fifo_size(fifo) >= audio.encoder->frame_size) {
                    AVFrame* chunk = av_frame_alloc();
                    chunk->nb_samples = audio.encoder->frame_size;
                    chunk->format = AV_SAMPLE_FMT_FLTP;
                    chunk->sample_rate = 44100;
                    av_channel_layout_copy(&chunk->ch_layout, &audio.encoder->ch_layout);
                    av_frame_get_buffer(chunk, 0);
                    av_audio_fifo_read(fifo, reinterpret_cast<void**>(chunk->data), chunk->nb_samples);
                    chunk->pts = audio_pts;
                    audio_pts += chunk->nb_samples;
                    avcodec_send_frame(audio.encoder, chunk);
                    av_frame_free(&chunk);
                    write_all(out, audio, encoded);
                }
            }
            // Clears the frame so the next `avcodec_receive_frame` can reuse it.
            av_frame_unref(frame);
        }
    };
    while (av_read_frame(in, packet) >= 0) {
        // Packets of any other stream are dropped.
        const int which = packet->stream_index == vi ? 0 : packet->stream_index == ai ? 1 : -1;
        if (which >= 0) {
            avcodec_send_packet(decoders[which], packet);
            take_frames(which);
        }
        av_packet_unref(packet);
    }
    // A null packet puts each decoder into draining, and `take_frames` then collects the frames it
    // still held back.
    for (int which = 0; which < 2; ++which) {
        avcodec_send_packet(decoders[which], nullptr);
        take_frames(which);
    }
    // A null frame flushes each encoder, so its delayed packets are written before the trailer.
    for (Encoded* e : {&video, &audio}) {
        avcodec_send_frame(e->encoder, nullptr);
        write_all(out, *e, encoded);
    }
    av_write_trailer(out);
    std::printf("bare: %lld video frames\n", static_cast<long long>(video_pts));

    av_audio_fifo_free(fifo);
    swr_free(&resampler);
    sws_freeContext(scaler);
    av_frame_free(&frame);
    av_packet_free(&packet);
    av_packet_free(&encoded);
    avcodec_free_context(&video.encoder);
    avcodec_free_context(&audio.encoder);
    for (AVCodecContext*& d : decoders)
        avcodec_free_context(&d);
    avio_closep(&out->pb);
    avformat_free_context(out);
    avformat_close_input(&in);
    return 0;
}
