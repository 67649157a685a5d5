// The choices a pre-conversion makes before its control starts: which compressors of the control's lists it
// writes with, and whether the intermediate is an AVI or an MPEG file.
#pragma once

#include <string>
#include <vector>

class CompressorList;

struct CompressorChoice {
    int video = -1; // index in the video list; -1 none
    int audio = -1;
    // With both compressors the intermediate is an AVI file, else an MPEG file.
    bool Avi() const { return video >= 0 && audio >= 0; }
};

// Video: the last entry naming "DivX", else the last naming "XviD". Sound: the last naming "MPEG Layer-3",
// else the last naming "PCM". Names are compared case-sensitively.
CompressorChoice ChooseCompressors(const std::vector<std::string>& video_names,
                                   const std::vector<std::string>& audio_names);

// The names of the entries of `list`, in its order.
std::vector<std::string> NamesOf(const CompressorList& list);
