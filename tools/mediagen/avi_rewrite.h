// Changes to a finished AVI file that libavformat's muxer does not offer: the header fields and index other
// producers write differently.
#pragma once

#include <string>

namespace mediagen {

// Declares the file's audio stream with a sample size of one byte, as many old AVI writers did for MP3: its
// rate becomes the stream's average bytes a second and its length its size in bytes, so that a demuxer
// counts its time stamps in bytes. `audio_seconds` is how long the sound lasts. Returns false with a reason
// in *error when the file is not an AVI with an audio stream or cannot be rewritten.
bool avi_count_audio_in_bytes(const std::string& path, double audio_seconds, std::string* error);

// Makes the audio stream's header state a rate `divisor` times its true one, its packets still counted one
// a unit (a sample size of 0): a demuxer's time stamps then count packets, each a tick of 1/divisor of the
// packet's length (MP3 at 44100 Hz and divisor 100: ticks of 8/30625 s). Returns false with a reason in
// *error when the file is not an AVI whose audio is counted in packets, or cannot be rewritten.
bool avi_divide_audio_ticks(const std::string& path, int divisor, std::string* error);

// Removes every index from the file, as writers that never finished theirs left it: the legacy index (idx1)
// and the OpenDML ones (indx in the header, ix## among the data) become JUNK chunks, and the main header no
// longer says the file has an index. Returns false with a reason in *error when the file is not an AVI or
// cannot be rewritten.
bool avi_remove_index(const std::string& path, std::string* error);

// Makes the headers announce `seconds` (the main header's and the OpenDML header's frame count, every
// stream's length) while the data and the index keep the whole clip. Returns false with a reason in *error
// when the file is not an AVI or cannot be rewritten.
bool avi_announce_length(const std::string& path, double seconds, std::string* error);

} // namespace mediagen
