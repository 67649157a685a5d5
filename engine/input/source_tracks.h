// The sound and subtitle streams of an opened source, as the probe lists them.
#pragma once

#include "engine/engine.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <vector>

// Every sound and subtitle stream of `input` in stream order (attached pictures and data are left out).
std::vector<SourceTrack> list_source_tracks(const AVFormatContext* input);
