// The handlers of the option table's rows that do more than store a value. Each takes the option's
// argument text (null for options without one), reports a bad value on standard error and returns; parsing
// goes on after it. They write into engine.settings and the engine lists.
#pragma once

#include "engine/engine_state.h"

// Formats, logging, information.
void opt_format(const char* text);  // f
void opt_verbose(const char* text); // v
void opt_threads(const char* text); // threads
void opt_licence(const char* text); // L
void opt_nothing(const char* text); // h, version, formats

// Frame geometry.
void opt_frame_rate(const char* text); // r
void opt_frame_size(const char* text); // s
void opt_crop_top(const char* text);
void opt_crop_bottom(const char* text);
void opt_crop_left(const char* text);
void opt_crop_right(const char* text);
void opt_pad_top(const char* text);
void opt_pad_bottom(const char* text);
void opt_pad_left(const char* text);
void opt_pad_right(const char* text);
void opt_pad_color(const char* text); // padcolor
void opt_aspect(const char* text);    // aspect
void opt_pix_fmt(const char* text);   // pix_fmt
// Prints one description line per pixel format (header line first) to standard output.
void list_pixel_formats();

// A device's limits (handlers_limits.cpp); given after -i, they act on the source's size and rate.
void opt_max_size(const char* text);       // maxsize: the picture shrunk to fit the box, never enlarged
void opt_max_frame_rate(const char* text); // rmax: a faster rate divided by the smallest whole number
// The largest even size of a picture shown as shown_width x shown_height that fits the box either way round
// (the box's long side along the picture's long side), never larger than the picture; the picture itself
// when any side is 0 or less.
FrameSize fit_in_box(int shown_width, int shown_height, int box_width, int box_height);
// `rate` divided by the smallest whole number that brings it to `cap` or below; unknown rates pass.
AVRational cap_frame_rate(AVRational rate, AVRational cap);

// Video coding.
void opt_qscale(const char* text);
void opt_qdiff(const char* text);
void opt_rc_eq(const char* text);
void opt_rc_override(const char* text);
void opt_me_threshold(const char* text);
void opt_strict(const char* text);
void opt_top(const char* text);
void opt_pass(const char* text);
void opt_intra_matrix(const char* text);
void opt_inter_matrix(const char* text);
void opt_vtag(const char* text);
void opt_atag(const char* text);
// Reads up to 64 comma-separated coefficients into `matrix`; a short list prints a syntax error and leaves
// the unread coefficients as they are (zero in a fresh matrix).
void parse_matrix(QuantMatrix& matrix, const char* text);
// A codec tag: an integer (0x hexadecimal, leading 0 octal, decimal), or else the first four characters
// packed little-endian.
int parse_codec_tag(const char* text);

// Audio and capture.
void opt_audio_rate(const char* text);     // ar
void opt_audio_channels(const char* text); // ac
void opt_video_channel(const char* text);  // vc
void opt_tv_standard(const char* text);    // tvstd

// Times.
void opt_recording_time(const char* text);  // t
void opt_start_time(const char* text);      // ss
void opt_input_ts_offset(const char* text); // itsoffset
void opt_timestamp(const char* text);       // timestamp

// Maps.
void opt_map(const char* text);
void opt_map_meta_data(const char* text);
void opt_burn_subtitles(const char* text); // burn_subtitles file:stream
void opt_subtitle_input(const char* text); // subtitle_input: an input that must hold subtitles

// Statistics files.
void opt_vstats_file(const char* text);
void opt_vstats(const char* text);

// The catch-all option: sets `name` from `text` on the library's option objects (codec, format, scaler
// option defaults), or keeps it as an encoder-private option or an output metadata key. Returns 0 when
// accepted, -1 when nothing knows the name (or nothing accepts the value). `text` is null only for the
// names catch_all_takes_no_value() lists. A value that an object knowing the name refuses is said once on
// standard error.
int set_default_option(const char* name, const char* text);
// The same without a word when nothing takes it: for presets, whose names may be gone from today's libraries.
int set_default_option_quietly(const char* name, const char* text);

// Output streams and files (output_streams.cpp).
void opt_video_codec(const char* text);    // vcodec
void opt_audio_codec(const char* text);    // acodec
void opt_subtitle_codec(const char* text); // scodec
void opt_video_bsf(const char* text);      // vbsf
void opt_audio_bsf(const char* text);      // absf
void opt_new_video_stream(const char* text);
void opt_new_audio_stream(const char* text);
void opt_new_subtitle_stream(const char* text);

// The input file (input_file.cpp) and the target presets (target_presets.cpp).
void opt_input_file(const char* text); // i
void opt_target(const char* text);     // target
