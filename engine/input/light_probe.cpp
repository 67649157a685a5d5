/*
 * Fills the colour, brightness and Dolby Vision fields of a MediaInfo for one video stream. The
 * colour tags and bit depth come from the stream's codec parameters, and the brightness from the
 * stream's own record. Only when the transfer marks non-standard light and the stream states no
 * brightness does it decode the stream's first picture. That reading moves the file's position,
 * which is why the probe calls this last.
 */
#include "engine/input/light_probe.h"
#include "engine/ffmpeg_ptr.h"
#include "engine/picture/picture_light.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/pixdesc.h>
}

namespace {

// Phones state their brightness in the pictures rather than in the container: it is found in the first
// picture or never, so a few packets suffice even when the first ones hold no whole picture.
constexpr int packets_read_for_brightness = 32;

// Decodes until the first picture comes out and returns its stated brightness. Packets of other
// streams are dropped without counting, so at most 32 picture packets are read. It returns empty
// if the decoder cannot be set up or no picture arrives.
StatedBrightness brightness_of_first_picture(AVFormatContext* input, int video) {
    const AVCodecParameters* par = input->streams[video]->codecpar;
    const AVCodec* decoder = avcodec_find_decoder(par->codec_id);
    CodecContextPtr context(decoder ? avcodec_alloc_context3(decoder) : nullptr);
    if (!context || avcodec_parameters_to_context(context.get(), par) < 0) return {};
    // One thread hands back the first picture after the first packets, not after a frame thread's
    // delay.
    context->thread_count = 1;
    if (avcodec_open2(context.get(), decoder, nullptr) < 0) return {};
    PacketPtr packet(av_packet_alloc());
    FramePtr picture(av_frame_alloc());
    if (!packet || !picture) return {};
    for (int read = 0; read < packets_read_for_brightness && av_read_frame(input, packet.get()) >= 0;) {
        const bool ours = packet->stream_index == video;
        const int sent = ours ? avcodec_send_packet(context.get(), packet.get()) : 0;
        av_packet_unref(packet.get());
        if (!ours) continue;
        ++read;
        // A packet the decoder refuses still counts toward the 32.
        if (sent < 0 && sent != AVERROR(EAGAIN)) continue;
        if (avcodec_receive_frame(context.get(), picture.get()) >= 0)
            return stated_brightness_of_picture(picture.get());
    }
    return {};
}

} // namespace

void probe_picture_light(AVFormatContext* input, int video, MediaInfo& info) {
    const AVStream* stream = input->streams[video];
    const AVCodecParameters* par = stream->codecpar;
    info.color_primaries = par->color_primaries;
    info.color_transfer = par->color_trc;
    info.color_matrix = par->color_space;
    info.color_range = par->color_range;
    // The depth of the first component, such as 10 for a 10-bit format; the raw sample bits only
    // when the format is unknown.
    if (const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(AVPixelFormat(par->format)))
        info.bit_depth = desc->comp[0].depth;
    else if (par->bits_per_raw_sample > 0)
        info.bit_depth = par->bits_per_raw_sample;
    const PictureLight light = light_of_transfer(par->color_trc);
    StatedBrightness brightness = stated_brightness_of_stream(stream);
    // Standard light never decodes, so ordinary sources read no packets here.
    if (light != PictureLight::standard && !brightness.stated())
        brightness = brightness_of_first_picture(input, video);
    info.mastering_peak_nits = brightness.mastering_peak_nits;
    info.content_peak_nits = brightness.content_peak_nits;
    info.frame_average_nits = brightness.frame_average_nits;
    const DolbyVisionRecord dolby_vision = dolby_vision_of_stream(stream);
    info.dolby_vision_profile = dolby_vision.profile;
    info.dolby_vision_base = dolby_vision.base_compatibility;
    info.light_text = describe_picture_light(light, brightness, dolby_vision);
}
