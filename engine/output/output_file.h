// The room of the outputs: files and their streams as the vector creates them (this header,
// output_streams), and the chapters carried into them (kept_chapters).
//
// Output files and their streams, created while the argument vector is parsed.
#pragma once

#include "engine/engine_state.h"

// The handler of every non-option argument: creates the output file `name` with its streams and appends it
// to engine.output_files. OutputFile::file_opened is 1 only when every check passed and the byte stream is
// open; an output that failed a late check stays listed with file_opened 0 and must not be written.
void open_output_file(const char* name);

// Add one stream to `output` with the settings given so far (encoder context in OutputStream::encoder,
// made from the chosen encoder's own defaults, not opened) and consume the per-stream settings.
void new_video_stream(OutputFile& output);
void new_audio_stream(OutputFile& output);
void new_subtitle_stream(OutputFile& output);

// The codec choice of media type `media_type` for its next stream: "copy" marks a stream copy, any other
// text names the encoder.
void select_codec(int media_type, const char* text);

// Appends a context of the bitstream filter named `text` to `chain`; an unknown name leaves it unchanged.
void append_bitstream_filter(std::vector<BsfPtr>& chain, const char* text);

// The rate of `list` (ended by a 0 denominator, not empty) nearest to `requested`; ties keep the earlier.
AVRational nearest_frame_rate(AVRational requested, const AVRational* list);

struct InputMediaTypes {
    int has_video = 0, has_audio = 0, has_subtitle = 0;
    int has_still_picture = 0; // cover art or an image attachment, which is never the output's video
};
// The media types carried by the streams of every input opened so far; a video stream counts only when it
// is a picture that plays (source_span.h).
InputMediaTypes find_input_media_types();

// Closes the byte streams of every listed output and deletes the files this run created, for a run that
// ends before anything was written into them.
void discard_created_outputs();
