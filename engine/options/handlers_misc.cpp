// Options for formats, logging, times, maps, audio and capture settings and statistics files.
#include "engine/options/option_handlers.h"

extern "C" {
#include <libavutil/parseutils.h>
}

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

void opt_format(const char* text) {
    EngineSettings& s = engine.settings;
    const char* name = text;
    if (std::strcmp(text, "pgmyuv") == 0) {
        s.f_pgmyuv = 1;
        std::fprintf(stderr, "pgmyuv format is deprecated, use image2\n");
        name = "image2";
    }
    // A WMV file is an ASF file; the host names the format by the file's extension.
    if (std::strcmp(text, "wmv") == 0) name = "asf";
    s.forced_input_format = av_find_input_format(name);
    s.forced_output_format = av_guess_format(name, nullptr, nullptr);
    // Not a failure of the run: the output's format is then guessed from its file name.
    if (!s.forced_input_format && !s.forced_output_format)
        std::fprintf(stderr, "Unknown input or output format: %s\n", text);
}

void opt_verbose(const char* text) {
    engine.settings.v = std::atoi(text);
    engine.log_level = engine.settings.v;
}

void opt_threads(const char* text) {
    // The codecs run their own threads; no warning about thread support is due.
    engine.settings.threads = std::atoi(text);
    engine.settings.threads_given = 1;
}

void opt_licence(const char*) {
    std::printf("This program is free software; you can redistribute it and/or modify\n"
                "it under the terms of the GNU General Public License as published by\n"
                "the Free Software Foundation; either version 2 of the License, or\n"
                "(at your option) any later version.\n"
                "\n"
                "This program is distributed in the hope that it will be useful,\n"
                "but WITHOUT ANY WARRANTY; without even the implied warranty of\n"
                "MERCHANTABILITY or FITNESS FOR A PARTICULAR PURPOSE.  See the\n"
                "GNU General Public License for more details.\n"
                "\n"
                "You should have received a copy of the GNU General Public License\n"
                "along with this program; if not, write to the Free Software\n"
                "Foundation, Inc., 51 Franklin Street, Fifth Floor, Boston, MA 02110-1301 USA\n");
}

void opt_nothing(const char*) {}

void opt_audio_rate(const char* text) {
    engine.settings.ar = std::atoi(text);
}

void opt_audio_channels(const char* text) {
    engine.settings.ac = std::atoi(text);
}

void opt_video_channel(const char* text) {
    engine.settings.vc = int(std::strtol(text, nullptr, 0));
}

void opt_tv_standard(const char* text) {
    engine.settings.tvstd = std::string(text);
}

namespace {

// Longer than any media (100000 hours), short enough that the clock arithmetic of a run (start, offset,
// file times added together, in microseconds) stays far from the limits of 64 bits.
constexpr int64_t max_duration_us = int64_t(100000) * 3600 * 1000000;

// A duration as the library reads it; a text that is none (or one beyond any media) keeps the setting and
// says so.
void parse_duration(int64_t& setting, const char* option, const char* text) {
    int64_t us = 0;
    if (av_parse_time(&us, text, 1) < 0 || us > max_duration_us || us < -max_duration_us) {
        std::fprintf(stderr, "Invalid duration for -%s: %s\n", option, text);
        ++engine.setup_errors;
        return;
    }
    setting = us;
}

} // namespace

void opt_recording_time(const char* text) {
    parse_duration(engine.settings.t, "t", text);
}

void opt_start_time(const char* text) {
    parse_duration(engine.settings.ss, "ss", text);
}

void opt_input_ts_offset(const char* text) {
    parse_duration(engine.settings.itsoffset, "itsoffset", text);
}

void opt_timestamp(const char* text) {
    int64_t us = 0;
    if (av_parse_time(&us, text, 0) < 0) {
        std::fprintf(stderr, "Invalid date for -timestamp: %s\n", text);
        ++engine.setup_errors;
        return;
    }
    engine.settings.timestamp = us / 1000000;
}

namespace {

// Reads the next number of a map text (base from its prefix) and skips the one separator after it.
int next_map_number(const char*& p) {
    char* end = nullptr;
    const int value = int(std::strtol(p, &end, 0));
    p = end;
    if (*p) ++p;
    return value;
}

bool map_list_full(size_t count) {
    if (count < size_t(max_maps)) return false;
    std::fprintf(stderr, "Too many maps (at most %d)\n", max_maps);
    ++engine.setup_errors;
    return true;
}

} // namespace

void opt_map(const char* text) {
    if (map_list_full(engine.stream_maps.size())) return;
    StreamMapEntry entry;
    const char* p = text;
    entry.file = next_map_number(p);
    entry.stream = next_map_number(p);
    if (*p) {
        entry.sync_file = next_map_number(p);
        entry.sync_stream = next_map_number(p);
    } else {
        entry.sync_file = entry.file;
        entry.sync_stream = entry.stream;
    }
    engine.stream_maps.push_back(entry);
}

void opt_burn_subtitles(const char* text) {
    const char* p = text;
    const int file = next_map_number(p);
    const int stream = next_map_number(p);
    if (file < 0 || stream < 0 || file >= max_files) {
        std::fprintf(stderr, "Invalid subtitle stream %s for -burn_subtitles\n", text);
        ++engine.setup_errors;
        return;
    }
    engine.settings.burn_file = file;
    engine.settings.burn_stream = stream;
}

void opt_map_meta_data(const char* text) {
    if (map_list_full(engine.meta_data_maps.size())) return;
    MetaDataMapEntry entry;
    const char* p = text;
    entry.out_file = next_map_number(p);
    entry.in_file = next_map_number(p);
    engine.meta_data_maps.push_back(entry);
}

void opt_vstats_file(const char* text) {
    engine.settings.vstats_file = std::string(text);
}

void opt_vstats(const char*) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char name[40];
    std::snprintf(name, sizeof name, "vstats_%02d%02d%02d.log", local.tm_hour, local.tm_min, local.tm_sec);
    opt_vstats_file(name);
}
