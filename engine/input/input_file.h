// The room of the inputs: opening them (this header), the host's probe, where a source's content lies on its
// clock and which stream is its picture (source_span), its sound and subtitle tracks (source_tracks), the
// streams' places on the output's time line (stream_time_line), subtitle files read beside the source
// (subtitle_input), and the seek that decodes from the right key frame (decodable_seek).
//
// Opening input files while the argument vector is parsed, and the lookups shared with the output side.
#pragma once

#include "engine/engine_state.h"

// Opens `name` (the argument of -i) with the settings given so far, makes one decoder context per stream
// (not opened; InputFile::decoders) and appends it to engine.input_files. The input's video and audio
// parameters replace the size, aspect, pixel format, rate, sample rate and channel settings. On failure it
// prints why and adds nothing.
void open_input_file(const char* name);

// Prints the message for a library error `error` met while opening `name`.
void print_open_error(const char* name, int error);

// The encoder (encoder != 0) or decoder named `name` of media type `media_type`, after the engine's
// stand-ins ("libfaac" is the native "aac" encoder). Null for a null name; null with "Unknown codec" or
// "Invalid codec type" logged when there is no such codec or it is of another type.
const AVCodec* find_codec(const char* name, int media_type, int encoder);
// The id of find_codec's codec; AV_CODEC_ID_NONE when there is none.
AVCodecID find_codec_id(const char* name, int media_type, int encoder);

// The time base of one frame of a stream as its codec sees it: the inverse of the stream's average frame
// rate when the demuxer knows it, else the stream's own time base.
AVRational codec_time_base(const AVStream* stream);

// The thread count for a codec context: the -threads value when given, else the host's default (0, the
// library's automatic, unless set_default_thread_count said otherwise).
int codec_thread_count();
