// Test-media generator: writes short synthetic clips (a moving picture whose frames can be told apart and a
// sine tone) into the containers the converter reads, so tests make their media at run time.
#pragma once

extern "C" {
#include <libavutil/rational.h>
}

#include <cstdint>
#include <string>
#include <vector>

namespace mediagen {

// What to write. Codecs follow from the container; a codec that cannot carry the requested sample rate or
// channel count gets the nearest one it can (RealAudio 1.0 is always 8000 Hz mono, FLV and SWF MP3 audio
// is 44100, 22050 or 11025 Hz, MP2/MP3/WMA are at most stereo).
struct ClipSpec {
    // avi, divx, xvid, mpg, dat, vob, ts, ts-h264, wmv, asf, flv, flv-h264, swf, mov, mp4, 3gp, mkv, rm
    std::string container = "avi";
    double duration_seconds = 2.0;
    int width = 320, height = 240;
    AVRational frame_rate{25, 1};
    bool video = true, audio = true;
    int sample_rate = 44100;
    int channels = 2;                 // 6 = 5.1
    double start_time_seconds = 0;    // non-zero start time of every stream
    AVRational video_time_base{0, 0}; // odd codec time base (e.g. 1/50 for a 25 fps stream); {0,0} = 1/fps
    int video_bitrate_kbps = 800;

    // Quirks of other producers' files, each refused where the container cannot keep it.
    // Every picture is presented this long after it is decoded, without B-frames (a composition offset):
    // flv-h264, mov, mp4, 3gp and the MPEG containers. The pictures then start at this offset.
    double composition_offset_seconds = 0;
    // One stream starting later than the other, on top of start_time_seconds (up to 4,000,000 s, where
    // a 32-bit millisecond clock ends).
    double video_start_seconds = 0, audio_start_seconds = 0;
    // avi, divx, xvid: VBR MP3 whose stream header says a sample is one byte, so that a demuxer's audio time
    // stamps count bytes (time base 1 / average bytes a second, steps the size of each packet).
    bool byte_based_audio = false;
    // avi, divx, xvid: no index at all (neither idx1 nor the OpenDML ones), so a demuxer must scan the data.
    bool no_index = false;
    // wmv, asf: the video three times at different bit rates, as multi-bit-rate servers wrote it: the first
    // stream (twice the bit rate) and the third (half of it) hold no packet, the second carries every
    // picture. The header states each stream's bit rate, as such files do.
    bool multi_bitrate_video = false;
    // mpg, dat, vob: one picture (stray_picture, counted in stored order; -1: the one in the middle of the
    // clip, index frame_count / 2) with damaged time stamps,
    // every other picture keeping its own. stray_pts_seconds moves its presentation time only, which needs a
    // decoding time stored apart (give a composition offset too); stray_dts_seconds moves both of its times,
    // negative for a jump back, so that its decoding time jumps and the next picture's returns.
    double stray_pts_seconds = 0, stray_dts_seconds = 0;
    int stray_picture = -1;
    // mkv: stray_audio_count sound packets from number stray_audio_packet on (counting from 0) stamped at
    // stray_audio_seconds instead of their own time, as a damaged recording holds them; 0: none.
    int stray_audio_packet = 0, stray_audio_count = 0;
    double stray_audio_seconds = 0;
    // A hole in the sound: the sound packets that start from audio_hole_at_seconds on for
    // audio_hole_seconds are left out, while every later packet keeps its own time stamp.
    double audio_hole_at_seconds = 0, audio_hole_seconds = 0;
    // The sound lasts this long from its start instead of as long as the picture; 0: as the picture.
    double audio_seconds = 0;
    // avi, divx, xvid: the sound's stream header states a rate this many times too high, so that its time
    // stamps count packets in ticks of 1/N of a packet's length (MP3: 8/30625 s for N = 100); 0: the truth.
    int audio_tick_divisor = 0;
    // mov, mp4, 3gp: every picture's decoding time one tick of the time base after the last and its
    // duration one tick, its presentation time where it belongs (a composition offset that grows), as
    // writers that never filled in sample durations left it.
    bool tick_decoding_times = false;
    // The pixel aspect the picture's header states (libx264: the SPS), e.g. 10000:1; {0, 0}: square.
    AVRational pixel_aspect{0, 0};
    // mov, mp4, 3gp: B-frames (H.264 High in mp4 and 3gp), so that pictures are stored out of order.
    bool b_frames = false;
    // mov, mp4, 3gp: this much more picture and tone before the start, stored with negative time stamps, so
    // that the muxer writes an edit list that cuts it away and a demuxer marks its packets discarded. The
    // presentation still lasts duration_seconds and its first picture carries index 0; the hidden pictures
    // carry the indexes just below the code's wrap (max_frame_index, max_frame_index - 1, ... backwards).
    double hidden_lead_in_seconds = 0;
    // mov, mp4, 3gp: the movie's time scale (ticks a second), in which the edit list's durations are
    // counted; 1 gives the coarse one-second scale of some phones' files. 0: the muxer's own.
    int movie_timescale = 0;
    // mp4: cover art, a PNG attached picture as music videos and podcasts carry, beside the video (or
    // beside the sound alone, as music files carry it).
    bool cover_art = false;
    // mkv: a PNG image attached to the file, which a demuxer shows as an attached picture.
    bool image_attachment = false;
    // Key frames this many seconds apart and none between them, as broadcast streams have them; 0: the
    // encoder's usual short groups of pictures.
    double key_frame_seconds = 0;
    // mov, mp4, 3gp: each sound packet (one encoder frame) is stamped this many seconds after the one before,
    // further apart than it lasts, as phones write AMR (20 ms of sound every 100 ms). The packets then span
    // the clip, so the sound holds only a frame's worth of tone per spacing.
    double audio_packet_spacing_seconds = 0;
    // Pictures never written (their numbers from 0, in presentation order) while every other picture keeps
    // its own time stamp, as a recording that lost pictures holds them: a few apart, or a run of them (a
    // hole in the picture). The sound goes on through them.
    std::vector<int> missing_pictures;
    // avi, divx, xvid: the headers (main header, every stream's length) announce this many seconds while the
    // data holds the whole clip, as writers that never finished their header left it; 0: the true length.
    double announced_seconds = 0;

    // Pictures as cameras, phones and other encoders store them.
    // An encoder instead of the container's usual one: "mjpeg" (camera movie mode) or "dvvideo" (DV; NTSC
    // 720x480 at 30000/1001 with yuv411p, PAL 720x576 at 25), in avi or mov.
    std::string video_codec;
    // The encoder's pixel format instead of 8-bit 4:2:0, e.g. yuv420p10le or yuv444p (mp4), yuvj422p
    // (mjpeg: full range), yuv411p (dvvideo). The picture is drawn in 4:2:0 video range and converted.
    std::string pixel_format;
    // mov, mp4, 3gp: the picture is stored turned and a display matrix turns it back: a clockwise quarter
    // turn count of 90, 180 or 270 degrees, mirrored left to right as well when `mirrored`. width x height
    // is the size as shown; the stored size is turned.
    int rotation_degrees = 0;
    bool mirrored = false;
    // mpg, vob, ts (MPEG-2 only: vob, ts): coded as interlaced frames, top field first. The two fields of a
    // frame are drawn half a frame apart in time, so a picture shown woven combs where it moves.
    bool interlaced = false;
    // Fresh noise over the lower half of every picture: footage an encoder finds hard to predict.
    bool high_motion = false;
    // H.264 (mp4, mkv, 3gp, ts-h264, flv-h264): the colour chart (colour_chart.h) instead of the moving
    // picture, no frame index drawn. "sdr": 8-bit, tagged BT.709. "pq": 10-bit, tagged BT.2020 and PQ, with
    // the stream's mastering display (1000 nits) and content light (MaxCLL 1000, MaxFALL 400), which mkv
    // keeps. "hlg": 10-bit, tagged BT.2020 and HLG. Empty: the usual picture.
    std::string colour_chart;
    // With the "pq" chart: its mastering display and content light in the pictures' SEI, as phones write
    // them, instead of in the container; the chart is then coded in H.265.
    bool brightness_in_pictures = false;
    // mkv: a Dolby Vision configuration record of this profile and base-layer compatibility (0 none, 1 HDR10,
    // 2 SDR, 4 HLG) beside the picture, which itself carries no Dolby Vision layer; profile -1: none.
    int dolby_vision_profile = -1, dolby_vision_base = 0;
};

// Writes the clip to `path` (the extension does not choose the container; spec.container does). The video
// has duration_seconds rounded to whole frames, and the tone lasts exactly as long as the video.
// Returns true on success; on failure false with a reason in *error (may be null).
bool make_clip(const std::string& path, const ClipSpec& spec, std::string* error = nullptr);

// The frame index the generator drew into a picture, read back from its luma plane (works after lossy
// coding and after scaling to another size, e.g. 320x240 -> 176x144 or 640x480); -1 when unreadable.
int read_frame_index(const uint8_t* luma, int linesize, int width, int height);

// The tone frequency (Hz) the generator uses, so that tests can check audio.
inline constexpr double tone_hz = 440.0;

// The largest frame index the picture code holds; later frames repeat the code modulo this plus one.
inline constexpr int max_frame_index = 4095;

} // namespace mediagen
