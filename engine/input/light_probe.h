// The probe's look at the main video's colours and light: the tags, the HDR brightness and the Dolby Vision
// record, read from the stream and, when the stream states no brightness, from its first pictures.
#pragma once

#include "engine/engine.h"

extern "C" {
#include <libavformat/avformat.h>
}

// Fills the colour and light fields of `info` for stream `video` of `input`, an opened file whose stream
// information is read. May read packets: the caller reads nothing from `input` afterwards.
void probe_picture_light(AVFormatContext* input, int video, MediaInfo& info);
