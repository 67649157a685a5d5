#include "engine/output/output_file.h"
#include "engine/input/input_file.h"
#include "engine/options/option_copy.h"

extern "C" {
#include <libavutil/opt.h>
}

#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr size_t max_file_name = 1023;
constexpr size_t max_metadata_text = 511;

void set_metadata(AVFormatContext* output, const char* key, const std::string& value) {
    av_dict_set(&output->metadata, key, value.substr(0, max_metadata_text).c_str(), 0);
}

void write_metadata(AVFormatContext* output) {
    const EngineSettings& s = engine.settings;
    if (s.title) set_metadata(output, "title", *s.title);
    // Containers name the author differently (MP4 "artist", ASF "author"); each takes the one it knows.
    if (s.author) {
        set_metadata(output, "artist", *s.author);
        set_metadata(output, "author", *s.author);
    }
    if (s.copyright) set_metadata(output, "copyright", *s.copyright);
    if (s.comment) set_metadata(output, "comment", *s.comment);
    if (s.album) set_metadata(output, "album", *s.album);
    for (const auto& [name, value] : engine.metadata_options)
        set_metadata(output, name == "year" ? "date" : name.c_str(), value);
    if (s.timestamp != 0) {
        const std::time_t seconds = std::time_t(s.timestamp);
        std::tm utc{};
        char text[32];
        if (gmtime_r(&seconds, &utc) && std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S.000000Z", &utc))
            av_dict_set(&output->metadata, "creation_time", text, 0);
    }
}

// The path of a local file name ("file:" prefix removed); empty for other protocols. The library takes a
// name for an address only when it starts with a protocol name (letters, digits, "+-.") and a colon; any
// other name with a colon ("/videos/clip: part 1.mp4") is a local file and is checked as one.
std::string local_path(const char* name) {
    if (std::strncmp(name, "file:", 5) == 0) return name + 5;
    const size_t scheme =
        std::strspn(name, "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+-.");
    if (scheme > 0 && name[scheme] == ':') return {};
    return name;
}

// Asks before an existing file is replaced. Without a terminal to ask on, the answer is no.
bool may_write(const char* name) {
    const EngineSettings& s = engine.settings;
    if (s.y) return true;
    const std::string path = local_path(name);
    struct stat info {};
    if (path.empty() || stat(path.c_str(), &info) != 0) return true;
    if (engine.reads_standard_input) {
        std::fprintf(stderr, "File '%s' already exists. Exiting.\n", name);
        return false;
    }
    std::fprintf(stderr, "File '%s' already exists. Overwrite ? [y/N] ", name);
    std::fflush(stderr);
    int answer = EOF;
    if (isatty(STDIN_FILENO)) {
        answer = std::getchar();
        for (int rest = answer; rest != '\n' && rest != EOF;)
            rest = std::getchar();
    }
    if (answer == EOF || std::toupper(answer) != 'Y') {
        std::fprintf(stderr, "Not overwriting - exiting\n");
        return false;
    }
    return true;
}

// Whether `path` is the same file as one of the inputs opened so far, however it is spelt: writing it would
// destroy the source while it is read.
bool is_an_input(const std::string& path) {
    struct stat output {};
    if (path.empty() || stat(path.c_str(), &output) != 0) return false;
    for (const InputFile& input : engine.input_files) {
        if (!input.context || !input.context->url) continue;
        const std::string input_path = local_path(input.context->url);
        struct stat source {};
        if (!input_path.empty() && stat(input_path.c_str(), &source) == 0 && source.st_dev == output.st_dev &&
            source.st_ino == output.st_ino)
            return true;
    }
    return false;
}

void set_private_int(AVFormatContext* output, const char* name, int64_t value) {
    if (output->priv_data && av_opt_find(output->priv_data, name, nullptr, 0, 0))
        av_opt_set_int(output->priv_data, name, value, 0);
}

} // namespace

void open_output_file(const char* name) {
    EngineSettings& s = engine.settings;
    if (engine.output_files.size() >= size_t(max_files)) {
        std::fprintf(stderr, "Too many output files (at most %d)\n", max_files);
        ++engine.setup_errors;
        return;
    }
    if (std::strcmp(name, "-") == 0) name = "pipe:";
    const std::string stored_name = std::string(name).substr(0, max_file_name);

    const AVOutputFormat* format = s.forced_output_format;
    if (!format) format = av_guess_format(nullptr, name, nullptr);
    if (!format) {
        std::fprintf(stderr, "Unable to find a suitable output format for '%s'\n", name);
        ++engine.setup_errors;
        return;
    }
    AVFormatContext* raw = nullptr;
    const int allocated = avformat_alloc_output_context2(&raw, format, nullptr, stored_name.c_str());
    if (allocated < 0) {
        print_open_error(name, allocated);
        ++engine.setup_errors;
        return;
    }
    OutputFile file;
    file.context.reset(raw);
    AVFormatContext* oc = raw;
    // The server feed format of old (copying a feed's stream layout) no longer exists; a feed URL is opened
    // like any other output.

    bool use_video = format->video_codec != AV_CODEC_ID_NONE || s.vcodec.copy || s.vcodec.name;
    bool use_audio = format->audio_codec != AV_CODEC_ID_NONE || s.acodec.copy || s.acodec.name;
    bool use_subtitle = format->subtitle_codec != AV_CODEC_ID_NONE || s.scodec.copy || s.scodec.name;
    if (!engine.input_files.empty()) {
        const InputMediaTypes carried = find_input_media_types();
        // Sound with cover art is sound: the cover is no picture to convert, and the output holds the sound.
        if (use_video && !carried.has_video && carried.has_still_picture && carried.has_audio && !s.vn)
            std::fprintf(stderr,
                         "The source's only picture is cover art, which is not converted: '%s' holds "
                         "the sound only\n",
                         name);
        // Nothing to convert at all is the source's doing, whatever the options ask for.
        if (!carried.has_video && !carried.has_audio && !carried.has_subtitle)
            note_failure_stage(FailureStage::source_streams, 0);
        use_video = use_video && carried.has_video;
        use_audio = use_audio && carried.has_audio;
        use_subtitle = use_subtitle && carried.has_subtitle;
    }
    if (s.vn) use_video = false;
    if (s.an) use_audio = false;
    if (s.sn) use_subtitle = false;
    if (use_video) new_video_stream(file);
    if (use_audio) new_audio_stream(file);
    if (use_subtitle) new_subtitle_stream(file);

    write_metadata(oc);
    engine.output_files.push_back(std::move(file));
    OutputFile& output = engine.output_files.back();

    if ((format->flags & AVFMT_NEEDNUMBER) && !av_filename_number_test(oc->url)) {
        print_open_error(oc->url, AVERROR(EDOM));
        return;
    }
    if (!(format->flags & AVFMT_NOFILE)) {
        if (is_an_input(local_path(oc->url))) {
            std::fprintf(stderr, "Output file '%s' is also an input file; it is not overwritten\n", oc->url);
            return;
        }
        if (!may_write(oc->url)) return;
        const std::string path = local_path(oc->url);
        struct stat info {};
        // lstat: a link that points nowhere is the user's own; opening writes through it, but removing the
        // file afterwards would delete the link.
        // An empty file there (a host reserves the name so) held nothing: what is in it after the run is
        // the run's alone, and goes as a file the run created when the run wrote no picture or sound.
        const bool existed = path.empty() || (lstat(path.c_str(), &info) == 0 &&
                                              !(S_ISREG(info.st_mode) && info.st_size == 0));
        if (const int opened = avio_open(&oc->pb, oc->url, AVIO_FLAG_WRITE); opened < 0) {
            std::fprintf(stderr, "Could not open '%s'\n", oc->url);
            note_failure_stage(FailureStage::output_open, opened);
            return;
        }
        if (!existed) output.created_path = path;
    }
    // Muxing settings: maximum delay on the context; preload and loop count where the muxer has them.
    oc->max_delay = int(s.muxdelay * 1000000);
    set_private_int(oc, "preload", int64_t(s.muxpreload * 1000000));
    set_private_int(oc, "loop", s.loop_output);
    copy_options(engine.format_option_defaults.get(), oc, engine.default_option_names,
                 AV_OPT_FLAG_ENCODING_PARAM);
    apply_private_format_options(oc);
    output.file_opened = 1;

    s.forced_input_format = nullptr;
    s.forced_output_format = nullptr;
    s.f_pgmyuv = 0;
}

void discard_created_outputs() {
    for (OutputFile& output : engine.output_files) {
        AVFormatContext* oc = output.context.get();
        if (oc && oc->oformat && !(oc->oformat->flags & AVFMT_NOFILE)) avio_closep(&oc->pb);
        output.file_opened = 0;
        if (!output.created_path.empty()) std::remove(output.created_path.c_str());
        output.created_path.clear();
    }
}
