// One source opened for the preview: the demuxer, the decoder of its video and, while a play wants sound,
// the decoder of its audio. Positions are seconds from the source's first picture or sound, as a task's
// begin and end are, whatever time stamp the container starts at.
// Not thread-safe: the preview's worker thread is its only user.
#pragma once

#include "engine/ffmpeg_ptr.h"
#include "engine/picture/picture_path.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

class PreviewSource {
  public:
    // Opens `path` and decodes its first picture. False with a reason in *error when the file cannot be
    // read, has no video stream, or its video cannot be decoded.
    bool Open(const std::string& path, std::string* error);

    // The picture presented at `seconds`: the last one whose time is not after it (the first picture for
    // earlier times, the last one for later times). Seeks to a point from which that picture decodes and
    // decodes forward unless the position lies a little ahead of the last picture. Null when nothing can be decoded. The
    // picture stays owned here and valid until the next call.
    const AVFrame* PictureAt(double seconds);
    // The picture that follows the one returned last, in presentation order; null at the end of the video.
    const AVFrame* NextPicture();
    // The time of a picture returned above, in seconds.
    double PictureSeconds(const AVFrame* picture) const;

    // The length of one picture, from the video's frame rate.
    double FrameSeconds() const;

    bool HasAudio() const { return m_audio_index >= 0; }
    int AudioSampleRate() const { return m_audio ? m_audio->sample_rate : 0; }
    int AudioChannels() const { return m_audio ? m_audio->ch_layout.nb_channels : 0; }
    // Makes the sound from `from_seconds` to `to_seconds` readable, as signed 16-bit interleaved samples at
    // `sample_rate` with `channels` channels, and seeks so that the next PictureAt starts both streams
    // together. False when the sound cannot be decoded or converted; the video is unaffected.
    bool StartAudio(double from_seconds, double to_seconds, int sample_rate, int channels);
    // Stops decoding the sound; its packets are skipped again.
    void StopAudio();
    // Appends the next piece of sound to *samples. False once the sound has reached its end.
    bool ReadAudio(std::vector<int16_t>* samples);

    // Burns subtitle stream `stream_index` of `file` (picture subtitles when `pictures`, else text) into the
    // pictures from the next PictureAt on, as the conversion will; an empty `file` burns none. `file` may be
    // the source itself or a subtitle file, whose times count from the source's first picture or sound.
    void SetSubtitles(const std::string& file, int stream_index, bool pictures);

    // Lets go of every decoded picture and of the decoder's own picture pool while the preview waits, the file
    // staying open: a 1080p 10-bit video holds some 20 MB in them. The next PictureAt seeks and decodes
    // anew.
    void Rest();

    // Called on every decoded picture, on the thread that decodes.
    void SetDecodeObserver(std::function<void()> observer) { m_decode_observer = std::move(observer); }

  private:
    bool OpenDecoder(int index, CodecContextPtr* decoder);
    bool SeekTo(double seconds);
    PacketPtr TakePacket(int stream_index);
    // Decodes the next picture, turned and deinterlaced, into m_ahead; false at the end of the video or on
    // a failure.
    bool DecodeAhead();
    // The decoder's next picture, as decoded; false at the end of the video or on a failure.
    bool DecodePicture(FramePtr* picture);
    int64_t Ticks(double seconds) const;
    bool ConvertAudio(const AVFrame* frame, std::vector<int16_t>* samples);

    InputContextPtr m_input;
    std::string m_path;
    BurnedSubtitles m_subtitles; // file empty: none
    int m_video_index = -1, m_audio_index = -1;
    CodecContextPtr m_video, m_audio;
    std::deque<PacketPtr> m_video_packets, m_audio_packets;
    bool m_input_ended = false, m_video_flushed = false;

    FramePtr m_shown;           // the picture returned last
    FramePtr m_ahead;           // the decoded picture after it, when known
    PicturePath m_picture_path; // from the decoder to m_ahead; closed at every seek
    bool m_picture_path_ended = false;
    int64_t m_last_pts = AV_NOPTS_VALUE;
    int64_t m_start_us = 0;    // where positions count from: the first picture or sound, container clock
    int64_t m_frame_ticks = 1; // one picture's length in stream ticks
    int64_t m_walk_ticks = 0;  // how far ahead PictureAt decodes on instead of seeking

    // Sound, while a play wants it.
    bool m_audio_on = false, m_audio_flushed = false, m_audio_started = false;
    double m_audio_from = 0, m_audio_to = 0;
    int m_out_rate = 0, m_out_channels = 0;
    SwrPtr m_resampler;
    FramePtr m_audio_frame;
    double m_audio_next_seconds = 0; // where the sound decoded so far ends

    std::function<void()> m_decode_observer;
};
