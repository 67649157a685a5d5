// The containers the generator writes and the codecs each one carries.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace mediagen {

struct ContainerPlan {
    const char* name;          // the generator's name for it (ClipSpec::container)
    const char* muxer;         // libavformat output format
    const char* video_encoder; // libavcodec encoder names
    const char* audio_encoder;
    const char* video_tag;            // four-character code to store instead of the muxer's default, or null
    std::span<const int> audio_rates; // the only rates the container takes; empty when the encoder decides
    bool edit_lists = false; // the container can hide an audio encoder's priming samples before the start
    bool frame_rate_timing = false; // video is timed by a frame rate, not by a time stamp on each frame
    bool starts_at_zero = false;    // the container has no start time: every stream begins at 0
    int max_audio_channels = 8;     // for encoders that do not list their channel layouts
    bool composition_times = false; // stores a picture's presentation time apart from its decoding time
};

// The plan for `name` (exact, lower case), or null when the generator does not know it.
const ContainerPlan* find_container(std::string_view name);

// Every known container name, comma separated, for messages.
std::string container_names();

} // namespace mediagen
