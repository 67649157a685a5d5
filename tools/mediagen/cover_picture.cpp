/*
 * Encodes the generator's frame-0 picture as one PNG image. It draws the picture in YUV 4:2:0,
 * converts it to RGB24 with swscale, sends that single frame to the PNG encoder and copies out the
 * packet it returns. Every failure returns false with a short reason in *error.
 */
#include "tools/mediagen/cover_picture.h"

#include "engine/ffmpeg_ptr.h"
#include "tools/mediagen/picture.h"

namespace mediagen {

bool encode_cover_picture(int width, int height, std::vector<uint8_t>* png, std::string* error) {
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_PNG);
    // The comma expression stores the reason and yields false, a pattern repeated on each failure
    // below.
    if (!codec) return *error = "this FFmpeg has no PNG encoder", false;
    CodecContextPtr enc(avcodec_alloc_context3(codec));
    FramePtr picture(av_frame_alloc()), rgb(av_frame_alloc());
    if (!enc || !picture || !rgb) return *error = "out of memory", false;
    enc->width = width;
    enc->height = height;
    enc->pix_fmt = AV_PIX_FMT_RGB24;
    // `avcodec_open2` needs a time base even for one still picture.
    enc->time_base = AVRational{1, 25};
    if (avcodec_open2(enc.get(), codec, nullptr) < 0) return *error = "cannot open the PNG encoder", false;

    // `draw_picture` writes luma plus half-size chroma planes, so the drawing frame is 4:2:0,
    // while `rgb` matches the format the encoder was opened with.
    picture->format = AV_PIX_FMT_YUV420P;
    rgb->format = AV_PIX_FMT_RGB24;
    for (AVFrame* frame : {picture.get(), rgb.get()}) {
        frame->width = width;
        frame->height = height;
        if (av_frame_get_buffer(frame, 0) < 0) return *error = "out of memory", false;
    }
    draw_picture(picture.get(), 0);
    SwsPtr sws(sws_getContext(width, height, AV_PIX_FMT_YUV420P, width, height, AV_PIX_FMT_RGB24, SWS_BICUBIC,
                              nullptr, nullptr, nullptr));
    if (!sws) return *error = "cannot convert the cover picture", false;
    sws_scale(sws.get(), picture->data, picture->linesize, 0, height, rgb->data, rgb->linesize);
    rgb->pts = 0;

    // One frame in, one packet out, with no flush. A failure at allocation, send or receive all
    // give the same message.
    PacketPtr packet(av_packet_alloc());
    if (!packet || avcodec_send_frame(enc.get(), rgb.get()) < 0 ||
        avcodec_receive_packet(enc.get(), packet.get()) < 0)
        return *error = "cannot encode the cover picture", false;
    // Copies the bytes so that *png outlives the packet.
    png->assign(packet->data, packet->data + packet->size);
    return true;
}

} // namespace mediagen
