// The room of the engine's arguments: one conversion as the host describes it (this header), the argument
// vector built from it (argument_vector), a task's own settings and tracks copied in (task_arguments), and
// paths written so the engine reads them as files (engine_path).
//
// One conversion as the host describes it, the argument vector built from it, and the host's other engine
// calls (progress hook, stop, probe). The window keeps one object and reuses it for every task.
#pragma once

#include "engine/engine.h"
#include "jobs/arguments/argument_vector.h"

#include <string>

class ConversionSettings {
  public:
    virtual ~ConversionSettings() = default;

    // A number counts as set when it is above 0 (coder: 0 or above), a text when it is not empty; unset
    // fields add nothing to the vector, so the engine's defaults or the source's values apply.
    std::string output_file;
    std::string input_file;
    double start_time = -1.0; // seconds; 0 or less: the beginning
    double end_time = -1.0;   // seconds; not above start_time: no limit
    std::string title;
    int width = -1;
    int height = -1;
    double frame_rate = -1.0;
    int video_bitrate = -1; // kbit/s
    std::string vcodec;
    std::string aspect; // the engine's aspect syntax, "4:3" or "1.7777"
    std::string format;
    std::string target;
    std::string author, album, comment, year, track;
    int bitexact = -1;
    int level = -1;
    int coder = -1;             // 0 is a valid choice
    int bitrate_tolerance = -1; // kbit
    int buffer_size = -1;       // kbit
    int max_rate = -1;          // kbit/s
    int gop_size = -1;          // frames
    int video_disabled = -1;
    double audio_bitrate = -1.0; // kbit/s
    int channels = 2;
    int volume = 256;     // 256 = unchanged
    int sample_rate = -1; // Hz
    std::string acodec;
    // Today's players (profiles/output_settings.h says what each holds).
    std::string video_profile;   // "baseline", "main", "high"
    int quality = -1;            // constant quality (CRF); replaces the bit rate
    double size_limit_mb = -1.0; // two passes inside the engine program (jobs/task/size_budget.h)
    std::string encoder_speed;   // "faster", "better"; empty = balanced
    int max_width = -1;          // the picture's box, never enlarged
    int max_height = -1;
    double max_frame_rate = -1.0;
    // Tracks (jobs/arguments/task_arguments.h, FillTrackFields): a subtitle file read as a second input, and
    // the stream choice given before and after the output file; empty: the engine's automatic choice.
    std::string subtitle_input;
    std::vector<std::string> track_arguments, after_output_arguments;
    ArgumentVector arguments; // the vector last built

    // Rebuilds `arguments` from the fields, from scratch.
    void BuildArguments();
    // Builds the vector and runs the engine on it. Returns the engine's result: 0 done, 255 stopped, another
    // non-zero value when the run failed, -1 when an exception left the engine (the vector is then empty).
    int Run();
    // Asks the running engine to stop after its current packet and empties the vector (during a run, as
    // soon as the engine returns: it may still hold the texts).
    void Stop();
    // Registers the engine's progress callback; either may be null.
    void SetProgressHook(ProgressCallback callback, void* context);
    // Fills `info` for the file at `path`; false when it cannot be opened (info untouched).
    bool ProbeFile(const std::string& path, MediaInfo& info);

  private:
    bool m_running = false;
    bool m_clear_after_run = false; // Stop came during the run
};
