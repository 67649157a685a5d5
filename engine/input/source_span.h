// Where a source's content lies on its own clock and which of its streams is the picture: shared by the
// engine, the host's probe and the preview, so that a task's range means the same to all three. A range is
// measured from the source's first picture or sound, whatever time stamp the container starts at.
#pragma once

extern "C" {
#include <libavformat/avformat.h>
}

#include <cstdint>

// Sound, or pictures that are no attached picture (cover art, an image attachment): what a player plays.
bool is_content_stream(const AVStream* stream);

// The stream that is the source's picture: the library's best video stream among those that are no attached
// picture. -1 when there is none.
int main_video_stream(const AVFormatContext* input);

// µs on the container's clock where the first picture or sound starts; the container's own start time when
// no such stream says, AV_NOPTS_VALUE when nothing is known.
int64_t content_start_us(const AVFormatContext* input);

// µs on the container's clock where the last picture or sound ends: the furthest of what the streams'
// headers announce and of what the index holds (a header may under-announce a stream that goes on).
// AV_NOPTS_VALUE when nothing is known.
int64_t content_end_us(const AVFormatContext* input);

// The rate a stream really shows pictures at: the step its index's stamps nearly all keep when a few
// pictures are missing from a steady rate (15 a second that lost some averages 14.5), else its average rate,
// else its base rate when that is a plausible picture rate (a base rate can be a time base in disguise:
// 90000 for cover art, 600 for QuickTime). {0, 1} when none is known.
AVRational stream_frame_rate(const AVStream* stream);

// Whether the stream's pictures come at a variable rate: its average rate and its base rate part by more
// than a rounding would, and not for a few pictures missing from a steady rate.
bool variable_frame_rate(const AVStream* stream);

// `rate`, or the standard rate (24, 25, 29.97, 30, 50, 59.94, 60, ...) it lies within half a percent of.
AVRational standard_frame_rate(AVRational rate);

// The highest rate a portable player shows is 30 pictures a second: a faster source is shown at its rate
// halved until it fits (50 -> 25, 60 -> 30, 59.94 -> 29.97, 120 -> 30). A rate within half a percent of a
// standard one is that rate first (30.0003 -> 30, never 15). A `variable` rate (an average) above 30 is
// shown at 30. Slower rates pass unchanged.
AVRational player_frame_rate(AVRational rate, bool variable = false);
