/*
 * Defines option_table, the list of command-line options: one OptionDef row per option, giving its
 * name, its flag bits and either the address of a field in engine.settings or a handler to call.
 * Small constexpr builders, one per kind of row, set the kind bits (OPT_BOOL, OPT_INT, OPT_INT64,
 * OPT_FLOAT, OPT_STRING, or none for handlers) together with HAS_ARG when the option takes an
 * argument. Group bits (video, audio, expert, grab, subtitle) are OR-ed in from the caller.
 * Options that need checking or that change more than one field go through the opt_ handlers; the
 * others are stored straight into their field. A row with a null name ends the table.
 */
#include "engine/options/option_table.h"
#include "engine/options/option_handlers.h"

namespace {

// Every target in the rows below is the address of a field in this one object, engine.settings,
// which is where the handlers and the rest of the engine read their values.
EngineSettings& S = engine.settings;

// Row builders: one per kind, so that every row names its kind once and the table reads as a list.
constexpr OptionDef flag(const char* name, unsigned groups, int* target, const char* help) {
    // With no HAS_ARG the option takes no argument. Designated initializers must follow
    // OptionDef's member order, and the members left out become zero or null, so a flag row has no
    // handler and no argument name.
    return {.name = name, .flags = OPT_BOOL | groups, .int_target = target, .help = help};
}
// HAS_ARG and OPT_INT mark a row whose argument text becomes an int stored at target; arg is the
// name shown for that argument.
constexpr OptionDef integer(const char* name, unsigned groups, int* target, const char* help,
                            const char* arg) {
    return {.name = name,
            .flags = HAS_ARG | OPT_INT | groups,
            .int_target = target,
            .help = help,
            .argument_name = arg};
}
// No groups parameter here, so an int64 row carries only its kind bits; the fs row is the only one
// built this way.
constexpr OptionDef integer64(const char* name, int64_t* target, const char* help, const char* arg) {
    return {.name = name,
            .flags = HAS_ARG | OPT_INT64,
            .int64_target = target,
            .help = help,
            .argument_name = arg};
}
// The argument becomes a float at target, which suits the thresholds and delays that are given in
// seconds.
constexpr OptionDef real(const char* name, unsigned groups, float* target, const char* help,
                         const char* arg) {
    return {.name = name,
            .flags = HAS_ARG | OPT_FLOAT | groups,
            .float_target = target,
            .help = help,
            .argument_name = arg};
}
// The target is an optional string, so a text option that was never given stays empty and can be
// told apart from one given as an empty string.
constexpr OptionDef text(const char* name, unsigned groups, std::optional<std::string>* target,
                         const char* help, const char* arg) {
    return {.name = name,
            .flags = HAS_ARG | OPT_STRING | groups,
            .text_target = target,
            .help = help,
            .argument_name = arg};
}
// The handler receives the argument text. Its checks, warnings and setup_errors counts all happen
// inside the handler, not in the table.
constexpr OptionDef call(const char* name, unsigned groups, PlainHandler handler, const char* help,
                         const char* arg) {
    return {.name = name, .flags = HAS_ARG | groups, .handler = handler, .help = help, .argument_name = arg};
}
// Without HAS_ARG no argument is consumed, and the handler is called with null text, as
// option_handlers.h states for options without one.
constexpr OptionDef call0(const char* name, unsigned groups, PlainHandler handler, const char* help) {
    return {.name = name, .flags = groups, .handler = handler, .help = help};
}

// Short names for the group bits keep each row on one line; V | X, for example, marks an expert
// video option.
constexpr unsigned V = OPT_VIDEO, A = OPT_AUDIO, X = OPT_EXPERT, G = OPT_GRAB, SUB = OPT_SUBTITLE;

} // namespace

// Row order is the order of the help text. maxsize and rmax act on the size and rate the last
// opened input stored, so on the command line they belong after -i. The default row alone uses
// OPT_FUNC2, so its named_handler gets both the option name and its text. The final row's null
// name ends the table, so new rows go above it.
const OptionDef option_table[] = {
    call0("L", 0, opt_licence, "print the licence of the libraries"),
    call0("h", 0, opt_nothing, "print help (prints nothing here)"),
    call0("version", 0, opt_nothing, "print the version (prints nothing here)"),
    call0("formats", 0, opt_nothing, "list the formats and codecs (prints nothing here)"),
    call("f", 0, opt_format, "force format", "fmt"),
    call("i", 0, opt_input_file, "input file name", "filename"),
    flag("y", 0, &S.y, "overwrite output files"),
    call("map", X, opt_map, "map an input stream (and its sync stream) onto the next output stream",
         "file:stream[:syncfile:syncstream]"),
    call("map_meta_data", X, opt_map_meta_data, "copy the metadata of an input file into an output file",
         "outfile:infile"),
    call("t", 0, opt_recording_time, "set the recording time", "duration"),
    integer64("fs", &S.fs, "stop writing when the output reaches this many bytes", "limit_size"),
    call("ss", 0, opt_start_time, "set the start time offset", "time_off"),
    call("itsoffset", 0, opt_input_ts_offset, "offset added to the timestamps of the inputs opened after it",
         "time_off"),
    text("title", 0, &S.title, "set the title", "string"),
    call("timestamp", 0, opt_timestamp, "recording date and time written into the output", "time"),
    text("author", 0, &S.author, "set the author", "string"),
    text("copyright", 0, &S.copyright, "set the copyright", "string"),
    text("comment", 0, &S.comment, "set the comment", "string"),
    text("album", 0, &S.album, "set the album", "string"),
    flag("benchmark", X, &S.benchmark, "print the CPU time the transcode used"),
    flag("dump", X, &S.dump, "print every packet read"),
    flag("hex", X, &S.hex, "print packet contents too when dumping"),
    flag("re", 0, &S.re, "read the next input at its own frame rate"),
    flag("loop_input", 0, &S.loop_input, "loop the inputs opened after it"),
    integer("loop_output", 0, &S.loop_output,
            "how often players should loop the output (formats that can say so; 0 forever)", "count"),
    call("v", 0, opt_verbose, "set the logging level", "verbose"),
    call("target", 0, opt_target,
         "specify target file type (\"vcd\", \"svcd\", \"dvd\", \"dv\", \"dv50\", \"pal-vcd\", "
         "\"ntsc-svcd\", ...)",
         "type"),
    call("threads", X, opt_threads, "codec thread count (automatic when not given)", "count"),
    integer("vsync", X, &S.vsync, "video sync method (0 none, 1 duplicate and drop, 2 pass timestamps)", ""),
    integer("async", X, &S.async, "audio sync method (samples per second of allowed stretch)", ""),
    real("adrift_threshold", X, &S.adrift_threshold, "audio drift, in seconds, that is corrected at once",
         "threshold"),
    integer("vglobal", V | X, &S.vglobal, "video global header mode (1 global, 2 local, 3 both)", ""),
    flag("copyts", X, &S.copyts, "keep the input timestamps"),
    flag("shortest", X, &S.shortest, "end when the shortest input ends"),
    real("dts_delta_threshold", X, &S.dts_delta_threshold,
         "timestamp jump, in seconds, taken as a discontinuity", "threshold"),
    integer("vframes", V, &S.vframes, "stop after this many video frames", "number"),
    integer("dframes", X, &S.dframes, "stop after this many data frames", "number"),
    call("r", V, opt_frame_rate, "set frame rate (Hz value, fraction or abbreviation)", "rate"),
    call("s", V, opt_frame_size, "set frame size (WxH or abbreviation)", "size"),
    call("maxsize", V, opt_max_size,
         "after -i: shrink the picture, keeping its shape, to fit this box either way round (never enlarged; "
         "square pixels)",
         "size"),
    call("rmax", V, opt_max_frame_rate,
         "after -i: highest frame rate; a faster source's rate is halved (or divided further) until it fits",
         "rate"),
    call("aspect", V, opt_aspect, "set aspect ratio (4:3, 16:9 or 1.3333, 1.7777)", "aspect"),
    call("pix_fmt", V | X, opt_pix_fmt, "set the pixel format ('list' prints them all)", "format"),
    call("croptop", V, opt_crop_top, "crop this many lines at the top", "size"),
    call("cropbottom", V, opt_crop_bottom, "crop this many lines at the bottom", "size"),
    call("cropleft", V, opt_crop_left, "crop this many columns at the left", "size"),
    call("cropright", V, opt_crop_right, "crop this many columns at the right", "size"),
    call("padtop", V, opt_pad_top, "add this many lines at the top", "size"),
    call("padbottom", V, opt_pad_bottom, "add this many lines at the bottom", "size"),
    call("padleft", V, opt_pad_left, "add this many columns at the left", "size"),
    call("padright", V, opt_pad_right, "add this many columns at the right", "size"),
    call("padcolor", V, opt_pad_color, "colour of the pad bands as RRGGBB in hexadecimal", "color"),
    flag("intra", V | X, &S.intra, "code every frame as a key frame"),
    flag("vn", V, &S.vn, "disable video"),
    integer("vdt", V | X, &S.vdt, "discard mode of the video streams of later inputs", "n"),
    call("qscale", V, opt_qscale, "fixed video quantiser (1 to 255)", "q"),
    call("qdiff", V | X, opt_qdiff, "largest quantiser step between frames", "q"),
    call("rc_eq", V | X, opt_rc_eq, "rate-control equation", "equation"),
    call("rc_override", V | X, opt_rc_override, "quantiser overrides for frame ranges (start,end,q/...)",
         "override"),
    call("vcodec", V, opt_video_codec, "force video codec ('copy' to copy stream)", "codec"),
    call("me_threshold", V | X, opt_me_threshold, "motion-estimation threshold", "threshold"),
    call("strict", V | X, opt_strict, "how closely to follow the standards", "strictness"),
    flag("sameq", V, &S.sameq, "keep the quality of the source"),
    call("pass", V, opt_pass, "two-pass encoding: pass 1 or 2", "n"),
    text("passlogfile", V | X, &S.passlogfile, "name prefix of the two-pass statistics file", "file"),
    flag("deinterlace", V, &S.deinterlace, "deinterlace the pictures"),
    flag("psnr", V | X, &S.psnr, "compute the PSNR of coded frames"),
    call0("vstats", V | X, opt_vstats, "write video statistics to a file named after the time"),
    call("vstats_file", V | X, opt_vstats_file, "write video statistics to this file", "file"),
    call("intra_matrix", V | X, opt_intra_matrix, "64 comma-separated intra quantiser coefficients",
         "matrix"),
    call("inter_matrix", V | X, opt_inter_matrix, "64 comma-separated inter quantiser coefficients",
         "matrix"),
    call("top", V | X, opt_top, "field order: 1 top first, 0 bottom first, -1 as decoded", ""),
    integer("dc", V | X, &S.dc, "intra DC precision in bits", "precision"),
    call("vtag", V | X, opt_vtag, "force the video codec tag (number or four characters)", "fourcc/tag"),
    call0("newvideo", V, opt_new_video_stream, "add a video stream to the last output file"),
    flag("qphist", V | X, &S.qphist, "print a quantiser histogram"),
    integer("aframes", A, &S.aframes, "stop after this many audio frames", "number"),
    real("aq", A, &S.aq, "audio quality (meaning depends on the codec)", "quality"),
    call("ar", A, opt_audio_rate, "set audio sampling rate (in Hz)", "rate"),
    call("ac", A, opt_audio_channels, "set number of audio channels", "channels"),
    flag("an", A, &S.an, "disable audio"),
    call("acodec", A, opt_audio_codec, "force audio codec ('copy' to copy stream)", "codec"),
    call("atag", A | X, opt_atag, "force the audio codec tag (number or four characters)", "fourcc/tag"),
    integer("vol", A, &S.vol, "change audio volume (256=normal)", "volume"),
    call0("newaudio", A, opt_new_audio_stream, "add an audio stream to the last output file"),
    text("alang", A, &S.alang, "three-letter language code of the next audio stream", "code"),
    flag("sn", SUB, &S.sn, "disable subtitles"),
    call("scodec", SUB, opt_subtitle_codec, "force subtitle codec ('copy' to copy stream)", "codec"),
    call0("newsubtitle", SUB, opt_new_subtitle_stream, "add a subtitle stream to the last output file"),
    call("subtitle_input", SUB, opt_subtitle_input, "read a subtitle file as the next input", "filename"),
    call("burn_subtitles", SUB, opt_burn_subtitles, "draw an input's subtitle stream into the picture",
         "file:stream"),
    text("slang", SUB, &S.slang, "three-letter language code of the next subtitle stream", "code"),
    call("vc", V | G, opt_video_channel, "capture channel of the next input", "channel"),
    call("tvstd", V | G, opt_tv_standard, "television standard of capture inputs", "standard"),
    flag("isync", X, &S.isync, "choose the next packet by input position"),
    real("muxdelay", X, &S.muxdelay, "largest demux-decode delay of the output, in seconds", "seconds"),
    real("muxpreload", X, &S.muxpreload, "initial demux-decode delay of the output, in seconds", "seconds"),
    call("absf", A | X, opt_audio_bsf, "add a bitstream filter to the next audio stream", "bitstream filter"),
    call("vbsf", V | X, opt_video_bsf, "add a bitstream filter to the next video stream", "bitstream filter"),
    {.name = "default",
     .flags = HAS_ARG | OPT_EXPERT | OPT_VIDEO | OPT_AUDIO | OPT_FUNC2,
     .named_handler = set_default_option,
     .help = "generic catch all option",
     .argument_name = ""},
    {.name = nullptr, .flags = 0},
};
