// The transcoding engine as its hosts see it: one run per engine_main call, the host hooks (progress
// callback, message pump, stop flag) and the probe used when a video is added to the task list.
// Everything here runs on the caller's thread; the engine is not re-entrant.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <string>
#include <vector>

// The output position of a report made before any output stream has one.
inline constexpr double unknown_output_seconds = 1e10;

// Filled by every progress report and handed to the host's callback by address; valid only during the call.
struct ProgressRecord {
    double time_seconds = 0;  // output position; unknown_output_seconds while no output stream has one
    int64_t size_kb = 0;      // size of output file 0
    char report_line[2048] = {};
};

using ProgressCallback = void (*)(const ProgressRecord* record, void* context);
// Runs the host's pending events without waiting for new ones; called once per handled packet.
using MessagePump = void (*)(void* context);

struct HostHooks {
    ProgressCallback progress_callback = nullptr;
    void* progress_context = nullptr;
    MessagePump message_pump = nullptr;
    void* pump_context = nullptr;
    int stop_flag = 0;
    int default_threads = 0; // codec threads of a run whose vector gives no -threads; 0: one per core
};

// Kinds of SourceTrack.
inline constexpr int track_sound = 1;
inline constexpr int track_subtitle = 2;

// One sound or subtitle stream of a source, as the probe lists it for the person to choose from.
struct SourceTrack {
    int stream_index = -1; // in the source file
    int kind = track_sound;
    std::string language;  // as the container states it (ISO 639-2 "eng", "deu", or "de"), empty when unknown
    std::string codec;     // the library's codec name ("aac", "subrip", "dvd_subtitle")
    std::string title;     // the stream's own title, or empty
    int channels = 0;      // sound only
    bool is_default = false;
    bool forced = false;
    bool picture_subtitle = false; // subtitles drawn as pictures (DVD, DVB, PGS): these can only be burned in
};

// What probe_media_file reports about a source file.
struct MediaInfo {
    std::string file_name;
    std::string format_name;
    float size_kb = 0;
    float duration = 0;    // seconds
    float start_time = 0;  // seconds
    int bit_rate = 0;      // kbit/s
    int stream_count = 0;
    int width = 0;
    int height = 0;
    // The main picture as it is meant to be seen: turned upright, in square pixels; 0 when unknown.
    int shown_width = 0;
    int shown_height = 0;
    float frame_rate = 0;
    int has_video = 0;
    int has_audio = 0;
    int video_stream = -1;           // index of the main video stream, -1 when none
    // The main video's colours, numbered as libavutil numbers them (AVColorPrimaries,
    // AVColorTransferCharacteristic, AVColorSpace, AVColorRange; 2 and 0 are unspecified), its bit depth.
    int color_primaries = 2, color_transfer = 2, color_matrix = 2, color_range = 0;
    int bit_depth = 0;
    // HDR brightness in nits, from the stream's metadata or else its first pictures' (0: not stated): the
    // mastering display's peak, the content's brightest pixel (MaxCLL) and brightest picture (MaxFALL).
    int mastering_peak_nits = 0, content_peak_nits = 0, frame_average_nits = 0;
    // A Dolby Vision record: its profile (-1: none) and its base layer's compatibility (0 none, 1 HDR10,
    // 2 SDR, 4 HLG).
    int dolby_vision_profile = -1, dolby_vision_base = 0;
    // The picture's light for a person: "HDR (PQ, 1000 nits)", "HDR (HLG)", "Dolby Vision 8.4 (HLG base)";
    // empty for standard pictures.
    std::string light_text;
    std::vector<SourceTrack> tracks; // every sound and subtitle stream, in stream order
};

// The size a picture seen as `shown_width` x `shown_height` square pixels takes in a device's box of
// `box_width` x `box_height` (either way round), as the engine's -maxsize fits it: never enlarged, even
// sides. A size or box not known leaves the size as it is.
void picture_size_in_box(int shown_width, int shown_height, int box_width, int box_height, int* width,
                         int* height);

// One run with a command-line style argument vector (argv[0] is the program name, used in messages).
// Returns 0 when the run completed, 255 when the host stopped it, non-zero for every failed run.
int engine_main(int argc, const char* const* argv);

// What the last run wants its host to say beside a result of 0, as the end of a sentence that begins
// "Finished with a warning: " (e.g. "the sound is shorter than the source"); empty when nothing. Valid
// until the next run begins.
const std::string& last_run_warning();

// Where a failed run went wrong, for a host that explains failures in its own words rather than in the
// engine's lines: the stage and the libraries' error code (an AVERROR value; 0 when none applies). Every
// failed run has one: what fits no other stage is `conversion`.
enum class FailureStage {
    none,
    source_open,
    source_read,
    source_streams,
    source_codec,   // a stream of the source has no decoder, or its decoder refused it
    source_decode,  // nothing of the source decoded at all
    sound_decode,   // an output's sound got nothing (or only silence) of the source's sound
    picture_decode, // an output's picture got nothing of the source's picture
    output_open,
    output_write,
    subtitle_file,
    trim_start, // the part asked for starts at or after the end of the source
    conversion, // the vector, the chosen settings or the converter itself
};
struct RunFailure {
    FailureStage stage = FailureStage::none;
    int code = 0;
};
// The first failure the last run noted; stage none when it noted none. Valid until the next run begins.
const RunFailure& last_run_failure();
// The stage's word on a driver's channel ("source-open", ...; "" for none), and back (none for any other).
const char* failure_stage_word(FailureStage stage);
FailureStage failure_stage_of_word(const std::string& word);

// Gives every engine setting and run value its run-start default.
void reset_engine_settings();

// Both may be null. The hook survives runs.
void set_progress_hook(ProgressCallback callback, void* context);
// The pump is called between packets so that the host's window stays alive. Either may be null.
void set_message_pump(MessagePump pump, void* context);
// The codec thread count of the runs whose vector gives no -threads (0, the default: the libraries take one
// per core). A host running several engines at once gives each its share of the cores. Survives runs.
void set_default_thread_count(int count);
// Safe to call from a handler the message pump runs; acts only on the run in progress.
void request_engine_stop();
// Runs the host's pump once, if one is set.
void pump_host_messages();

// The engine's log: level 0 error, 1 information, 2 debug. `context` may be null or an FFmpeg object
// whose first field is its AVClass.
void engine_log(void* context, int level, const char* format, ...) __attribute__((format(printf, 3, 4)));
void default_log_sink(void* context, int level, const char* format, va_list arguments);

// User-mode CPU time of the process in microseconds.
int64_t process_user_time();

// Opens `path`, reads its stream information and fills `info`. Returns 1 on success, 0 when the file
// cannot be opened (info untouched). Independent of any run.
int probe_media_file(const std::string& path, MediaInfo& info);

// Calls engine_main with `arguments` (entry 0 the program name), catching every exception: then it requests
// a stop, empties the arguments down to the program name and returns -1.
int run_engine_guarded(std::vector<std::string>& arguments);
