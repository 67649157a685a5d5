// Owning handles for the FFmpeg objects the engine creates. Every library object lives in one of these, so
// that each early return releases what was made before it with the library's own release function.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavcodec/bsf.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/dict.h>
#include <libavutil/fifo.h>
#include <libavutil/frame.h>
#include <libavutil/mem.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <cstdio>
#include <memory>

namespace ffptr {

struct InputContextDeleter {
    void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
// An output context owns its byte stream: it is closed here unless the format writes no file.
struct OutputContextDeleter {
    void operator()(AVFormatContext* c) const {
        if (c->oformat && !(c->oformat->flags & AVFMT_NOFILE)) avio_closep(&c->pb);
        avformat_free_context(c);
    }
};
struct CodecContextDeleter {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameDeleter {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketDeleter {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct SwsDeleter {
    void operator()(SwsContext* s) const { sws_freeContext(s); }
};
struct SwrDeleter {
    void operator()(SwrContext* s) const { swr_free(&s); }
};
struct BsfDeleter {
    void operator()(AVBSFContext* b) const { av_bsf_free(&b); }
};
struct DictDeleter {
    void operator()(AVDictionary* d) const { av_dict_free(&d); }
};
struct AudioFifoDeleter {
    void operator()(AVAudioFifo* f) const { av_audio_fifo_free(f); }
};
struct FifoDeleter {
    void operator()(AVFifo* f) const { av_fifo_freep2(&f); }
};
struct AvFreeDeleter {
    void operator()(void* p) const { av_free(p); }
};
struct FileDeleter {
    void operator()(FILE* f) const { std::fclose(f); }
};

} // namespace ffptr

using InputContextPtr = std::unique_ptr<AVFormatContext, ffptr::InputContextDeleter>;
using OutputContextPtr = std::unique_ptr<AVFormatContext, ffptr::OutputContextDeleter>;
using CodecContextPtr = std::unique_ptr<AVCodecContext, ffptr::CodecContextDeleter>;
using FramePtr = std::unique_ptr<AVFrame, ffptr::FrameDeleter>;
using PacketPtr = std::unique_ptr<AVPacket, ffptr::PacketDeleter>;
using SwsPtr = std::unique_ptr<SwsContext, ffptr::SwsDeleter>;
using SwrPtr = std::unique_ptr<SwrContext, ffptr::SwrDeleter>;
using BsfPtr = std::unique_ptr<AVBSFContext, ffptr::BsfDeleter>;
using DictPtr = std::unique_ptr<AVDictionary, ffptr::DictDeleter>;
using AudioFifoPtr = std::unique_ptr<AVAudioFifo, ffptr::AudioFifoDeleter>;
using FifoPtr = std::unique_ptr<AVFifo, ffptr::FifoDeleter>;
template <typename T> using AvMemPtr = std::unique_ptr<T, ffptr::AvFreeDeleter>;
using FilePtr = std::unique_ptr<FILE, ffptr::FileDeleter>;
