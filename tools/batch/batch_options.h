// The command line of quillon-batch.
#pragma once

#include "tools/batch/queue_options.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

// One source file with the trim range given before it on the line (nothing: the whole source).
struct BatchFile {
    std::string path;
    std::optional<double> from_seconds;
    std::optional<double> to_seconds;
};

struct BatchOptions {
    bool list_profiles = false;
    bool help = false;
    std::string profile = "0";                             // index or name, as given
    std::optional<std::string> output_folder;              // nothing: the folder the window remembers
    std::vector<std::pair<std::string, std::string>> sets; // --set LIST=TEXT, in order
    std::vector<BatchFile> files;
    std::optional<int> jobs; // --jobs: tasks converted at once, 0 for auto; nothing: the remembered setting
    // Tracks (tools/batch/batch_tracks.h): --audio-lang LIST, --subtitles none|forced|lang|first|FILE, --burn.
    std::optional<std::string> audio_languages, subtitles;
    bool burn = false;
    QueueOptions queue;      // --retry, --existing, --name
};

// The value of --jobs: "auto" (0) or a whole number from 1 to the setting's largest; nothing otherwise.
std::optional<int> ParseJobs(const std::string& text);

// Parses argv[1..]; on a mistake returns nothing and puts the reason in `error`.
std::optional<BatchOptions> ParseBatchArguments(const std::vector<std::string>& arguments,
                                                std::string& error);

// The usage text.
std::string BatchUsage();
