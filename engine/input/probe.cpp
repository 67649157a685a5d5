// The host's probe of a source file when it is added to the task list.
#include "engine/input/input_file.h"
#include "engine/input/light_probe.h"
#include "engine/input/source_span.h"
#include "engine/input/source_tracks.h"
#include "engine/picture/picture_fit.h"
#include "engine/picture/picture_turn.h"

#include <cmath>
#include <cstring>

int probe_media_file(const std::string& path, MediaInfo& info) {
    const char* name = path == "-" ? "pipe:" : path.c_str();
    AVFormatContext* raw = nullptr;
    if (avformat_open_input(&raw, name, nullptr, nullptr) < 0) return 0;
    InputContextPtr input(raw);
    // A file whose stream information cannot be read completely is still described as far as it is known.
    (void)avformat_find_stream_info(input.get(), nullptr);

    MediaInfo probed;
    probed.file_name = input->url ? input->url : "";
    probed.format_name = input->iformat && input->iformat->name ? input->iformat->name : "";
    const int64_t size = input->pb ? avio_size(input->pb) : 0;
    probed.size_kb = float(size > 0 ? size / 1024 : 0);
    // A time the library does not know is 0 here: the host builds its trim range from these. The length
    // runs from the first picture or sound to the end of the last, so that a range over all of it never
    // cuts the end off a file that starts late on its clock or whose header under-announces it.
    const int64_t start = content_start_us(input.get());
    const int64_t end = content_end_us(input.get());
    probed.start_time = start == AV_NOPTS_VALUE ? 0.0f : float(double(start) * 0.000001);
    probed.duration = end == AV_NOPTS_VALUE ? 0.0f
                                            : float(double(end - (start == AV_NOPTS_VALUE ? 0 : start)) * 0.000001);
    probed.bit_rate = int(input->bit_rate / 1000);
    probed.stream_count = int(input->nb_streams);
    probed.width = info.width;
    probed.height = info.height;
    probed.frame_rate = info.frame_rate;
    probed.has_video = 0;
    probed.has_audio = 0;
    // The picture is the source's main video stream: cover art and image attachments are no video.
    const int video = main_video_stream(input.get());
    if (video >= 0) {
        const AVStream* stream = input->streams[video];
        const AVCodecParameters* par = stream->codecpar;
        probed.width = par->width;
        probed.height = par->height;
        // As the conversion sees it: upright, its pixels square (input_file).
        const PictureTurn turn = picture_turn_of_stream(stream);
        turned_size(turn, par->width, par->height, &probed.shown_width, &probed.shown_height);
        const AVRational pixel = plausible_pixel_aspect(par->sample_aspect_ratio);
        if (pixel.num > 0 && par->height > 0) {
            const double shape = av_q2d(pixel) * par->width / par->height;
            probed.shown_width = int(std::lround(turn.transpose ? probed.shown_height / shape
                                                                : probed.shown_height * shape));
        }
        const AVRational rate = stream_frame_rate(stream);
        const AVRational tb = codec_time_base(stream);
        if (rate.num && rate.den)
            probed.frame_rate = float(double(rate.num) / rate.den);
        else if (tb.num)
            probed.frame_rate = float(double(tb.den) / tb.num);
        probed.has_video = 1;
        probed.video_stream = video;
    }
    for (unsigned index = 0; index < input->nb_streams; ++index)
        if (input->streams[index]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) probed.has_audio = 1;
    probed.tracks = list_source_tracks(input.get());
    // Last: looking for HDR brightness in the first pictures reads packets.
    if (video >= 0) probe_picture_light(input.get(), video, probed);
    info = std::move(probed);
    return 1;
}
