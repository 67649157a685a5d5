// The arithmetic of a size limit: how fast the picture may be coded so that a file of a given length, with
// its sound, lands just under the limit. Pure functions without Qt: the engine program links this file too.
#pragma once

#include <cstdint>

// A file is aimed this far under its limit (the rest absorbs the encoders' small misses); it must land
// between kSizeLimitLowest and 1.0 of the limit.
inline constexpr double kSizeLimitAim = 0.955;
inline constexpr double kSizeLimitLowest = 0.90;
// Below this video bit rate the picture is no longer worth a file: such a limit is refused before the run.
inline constexpr double kSmallestVideoKbps = 64;
// The sound's bit rate when the settings leave it to the encoder (the library's audio default).
inline constexpr double kDefaultAudioKbps = 128;

// The container's own bytes for `seconds` of MP4 (its index grows with the number of pictures and sound
// frames) beside the streams.
int64_t ContainerOverheadBytes(double seconds);
// The video bit rate in kbit/s that fills `limit_bytes` for `seconds` with `audio_kbps` of sound (0: no
// sound) at the aim above; 0 or less when the limit cannot even hold the sound.
double VideoKbpsForSize(int64_t limit_bytes, double seconds, double audio_kbps);
// The smallest limit in bytes that leaves kSmallestVideoKbps for the picture.
int64_t SmallestSizeLimitBytes(double seconds, double audio_kbps);
// A second pass's bit rate corrected after its file came out `written_bytes` long at `video_kbps`: the
// picture's share is scaled so that the file lands at the aim.
double CorrectedVideoKbps(double video_kbps, int64_t written_bytes, int64_t limit_bytes, double seconds,
                          double audio_kbps);
// Whether a file of `written_bytes` is inside its limit's band (kSizeLimitLowest to the limit itself).
bool LandsInSizeBand(int64_t written_bytes, int64_t limit_bytes);
