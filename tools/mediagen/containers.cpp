/*
 * Holds one fixed table of container plans, keyed by the generator's container name. It looks a
 * plan up by exact name or lists every name for messages. `find_container` returns a pointer into
 * static storage that lasts for the whole program.
 */
#include "tools/mediagen/containers.h"

#include <array>

namespace mediagen {
namespace {

// FLV and SWF store MP3 with a two-bit rate field: 44100 Hz and its halves only.
constexpr std::array<int, 3> flash_rates{44100, 22050, 11025};

// Fields are filled by position in `ContainerPlan`'s order, and rows that stop early keep the
// struct's defaults. For example, the flv row ends at `audio_rates`, so it has no edit lists, 8
// channels and no composition times. Names must stay distinct, because lookup takes the first
// match.
constexpr std::array<ContainerPlan, 18> plans{{
    {"avi", "avi", "mpeg4", "libmp3lame", nullptr, {}, false, false, true},
    {"divx", "avi", "mpeg4", "libmp3lame", "DIVX", {}, false, false, true},
    {"xvid", "avi", "mpeg4", "libmp3lame", "XVID", {}, false, false, true},
    {"mpg", "mpeg", "mpeg1video", "mp2", nullptr, {}, false, true, false, 8, true},
    {"dat", "vcd", "mpeg1video", "mp2", nullptr, {}, false, true, false, 8, true},
    {"vob", "vob", "mpeg2video", "ac3", nullptr, {}, false, true, false, 8, true},
    {"ts", "mpegts", "mpeg2video", "mp2", nullptr, {}, false, true, false, 8, true},
    {"ts-h264", "mpegts", "libx264", "aac", nullptr, {}, false, false, false, 8, true},
    {"wmv", "asf", "wmv2", "wmav2", nullptr, {}, false, false, false, 2},
    {"asf", "asf", "wmv2", "wmav2", nullptr, {}, false, false, false, 2},
    {"flv", "flv", "flv", "libmp3lame", nullptr, flash_rates},
    {"flv-h264", "flv", "libx264", "aac", nullptr, {}, false, false, false, 8, true},
    {"swf", "swf", "flv", "libmp3lame", nullptr, flash_rates, false, true, true},
    {"mov", "mov", "mpeg4", "aac", nullptr, {}, true, false, false, 8, true},
    {"mp4", "mp4", "libx264", "aac", nullptr, {}, true, false, false, 8, true},
    {"3gp", "3gp", "libx264", "aac", nullptr, {}, true, false, false, 8, true},
    {"mkv", "matroska", "libx264", "aac", nullptr, {}, false, false, false, 8, true},
    {"rm", "rm", "rv20", "real_144", nullptr, {}, false, true, true},
}};

} // namespace

// A linear scan with an exact, case-sensitive comparison, so "AVI" gives null.
const ContainerPlan* find_container(std::string_view name) {
    for (const auto& plan : plans)
        if (name == plan.name) return &plan;
    return nullptr;
}

std::string container_names() {
    std::string names;
    // The separator goes before every name but the first, giving "avi, divx, xvid, ..." in table
    // order.
    for (const auto& plan : plans) {
        if (!names.empty()) names += ", ";
        names += plan.name;
    }
    return names;
}

} // namespace mediagen
