// The engine's run-wide state: the settings record that every option writes into, the lists of input and
// output files and maps that parsing fills, and the option-default objects. reset_engine_settings() gives
// all of it its run-start value; engine_main releases what a run created before it returns.
#pragma once

#include "engine/engine.h"
#include "engine/ffmpeg_ptr.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Capacity of each engine list; an argument vector that asks for more gets a message and is refused.
inline constexpr int max_files = 20;
inline constexpr int max_streams_per_file = 20;
inline constexpr int max_maps = 20;

// Media types as the engine numbers them (the same as FFmpeg's AVMEDIA_TYPE_VIDEO..SUBTITLE).
inline constexpr int media_type_count = 4;

struct CodecChoice {
    std::optional<std::string> name;  // encoder name for the next stream of this type
    int copy = 0;                     // the next stream of this type is a stream copy
};

struct FrameSize {
    int width = 0;
    int height = 0;
};

using QuantMatrix = std::array<uint16_t, 64>;

struct EngineSettings {
    int y = 0;
    const AVInputFormat* forced_input_format = nullptr;  // f
    const AVOutputFormat* forced_output_format = nullptr;
    int f_pgmyuv = 0;
    int64_t t = 0;   // microseconds, 0 = no limit
    int64_t ss = 0;  // microseconds
    int64_t itsoffset = 0;
    int64_t timestamp = 0;  // seconds
    int64_t fs = 0;         // bytes, 0 = no limit
    std::optional<std::string> title, author, copyright, comment, album;
    int benchmark = 0, dump = 0, hex = 0;
    int re = 0, loop_input = 0;
    int loop_output = -1;
    int v = 1;
    int threads = 1;
    int threads_given = 0;  // without -threads codecs use the library's automatic thread count
    int vsync = 1;
    int async = 0;
    float adrift_threshold = 0.1f;
    int vglobal = 0;
    int copyts = 0, shortest = 0, isync = 0;
    float dts_delta_threshold = 10.0f;
    int vframes = 2147483647, aframes = 2147483647, dframes = 2147483647, sframes = 2147483647;
    AVRational r{25, 1};
    FrameSize s;
    float aspect = 0.0f;
    int keep_shape = 0; // "-aspect keep": the picture keeps its shape inside the frame, with black bands
    int pix_fmt = -1;
    int pix_fmt_asked = 0; // set by -pix_fmt (and the presets); otherwise the output takes the player's
    int croptop = 0, cropbottom = 0, cropleft = 0, cropright = 0;
    int padtop = 0, padbottom = 0, padleft = 0, padright = 0;
    std::array<int, 3> padcolor{16, 128, 128};  // Y, Cb, Cr
    int intra = 0, vn = 0, sameq = 0, deinterlace = 0, psnr = 0, qphist = 0;
    int vdt = 0;
    float qscale = 0.0f;
    int qdiff = 3;
    std::string rc_eq = "tex^qComp";
    std::optional<std::string> rc_override;
    int me_threshold = 0;
    int strict = 0;
    int top = -1;
    int dc = 8;
    int vtag = 0, atag = 0;
    CodecChoice vcodec, acodec, scodec;
    std::optional<QuantMatrix> intra_matrix, inter_matrix;
    int pass = 0;
    std::optional<std::string> passlogfile;
    std::optional<std::string> vstats_file;
    std::vector<BsfPtr> vbsf, absf;  // pending chains for the next video / audio stream
    int ar = 44100;
    int ac = 1;
    float aq = -99999.0f;
    int vol = 256;
    int an = 0, sn = 0;
    std::optional<std::string> alang, slang;
    // burn_subtitles: the subtitle stream drawn into the picture, as input file and stream; -1: none.
    int burn_file = -1, burn_stream = -1;
    float muxpreload = 0.5f, muxdelay = 0.7f;
    int vc = 0;
    std::optional<std::string> tvstd;
};

// The engine's side of one output stream. The stream itself belongs to the output format context.
struct OutputStream {
    AVStream* stream = nullptr;
    CodecContextPtr encoder;          // made when the stream is created; opened by the transcode
    int stream_copy = 0;
    std::vector<BsfPtr> bitstream_filters;  // applied to every packet written to this stream
};

struct OutputFile {
    OutputContextPtr context;
    std::vector<OutputStream> streams;  // same order as context->streams
    int file_opened = 0;  // the byte stream is open and every check passed: the transcode may write here
    std::string created_path;  // the local file this run created (empty when it existed before or is no file)
    int64_t packets_written = 0;  // counted by the transcode: a run that wrote nothing here has failed
};

struct InputFile {
    InputContextPtr context;
    int64_t ts_offset = 0;                  // microseconds, added to every timestamp read
    std::vector<CodecContextPtr> decoders;  // one per stream, made from its parameters at open (may be null)
    int rate_emulation = 0;                 // re: read this input at its native rate
    int loop_input = 0;                     // loop_input when the input was opened
    // µs on the engine's clock (after ts_offset): where the input was sought to at open, so what decodes
    // before it precedes the start; AV_NOPTS_VALUE when it was not sought.
    int64_t sought_start = AV_NOPTS_VALUE;
    int64_t requested_start_us = 0; // the -ss given for this input, from its content's start
};

struct StreamMapEntry {
    int file = 0, stream = 0, sync_file = 0, sync_stream = 0;
};

struct MetaDataMapEntry {
    int out_file = 0, in_file = 0;
};

// A catch-all option that only an encoder's private options know (libx264's "coder", for example): kept
// by name and applied to every later stream whose encoder has it.
struct PrivateCodecOption {
    std::string name;
    std::string value;
};

struct EngineState {
    EngineSettings settings;
    int log_level = 1;

    int sws_flags = SWS_BICUBIC;
    int reads_standard_input = 0;
    int setup_errors = 0;  // failures met while parsing and opening (counted by their handlers): the run fails
    std::vector<InputFile> input_files;
    std::vector<OutputFile> output_files;
    std::vector<StreamMapEntry> stream_maps;
    std::vector<MetaDataMapEntry> meta_data_maps;
    std::vector<std::string> default_option_names;
    std::vector<PrivateCodecOption> private_codec_options;
    std::vector<std::pair<std::string, std::string>> metadata_options;  // year, track: output metadata keys
    // Names the catch-all set on each entry of codec_option_defaults: a new stream or decoder copies only the
    // names set on its own media type's entry, so an encoder keeps its own defaults for everything else.
    std::array<std::vector<std::string>, media_type_count> codec_option_names;
    // Catch-all options that only a muxer's private options know (muxrate, for example): applied to every
    // later output file whose muxer has them.
    std::vector<PrivateCodecOption> private_format_options;

    // Option-default objects, made at the start of every run.
    std::array<CodecContextPtr, media_type_count> codec_option_defaults;
    OutputContextPtr format_option_defaults;
    SwsPtr scaler_option_defaults;

    // Counters of the transcode.
    int video_output_buffer_size = 262144;
    int64_t video_bytes = 0, audio_bytes = 0, header_bytes = 0;
    int duplicated_frames = 0, dropped_frames = 0;
    int64_t run_start_time = 0;
    // What a completed run wants its host to say beside its result (engine.h, last_run_warning).
    std::string run_warning;
    // The first reason the run gave for failing (note_failure), said again as the run's last line: what the
    // encoders print when they close must not bury it.
    std::string failure_reason;
    // The stage and code of the first failure noted with one (note_failure_stage): what a host explains.
    RunFailure failure;
    FilePtr vstats_handle;  // the video statistics file, opened by the first statistics line
};

// The one engine-wide state. Only the engine's own routines touch it.
extern EngineState engine;
extern HostHooks host_hooks;

// Makes the run's option-default objects (one codec context per media type, a format context, a scaler).
// False when the library could not allocate them.
bool create_option_defaults();

// Prints one line saying why the run fails (format without its line break) on standard error and keeps the
// first such line for the run's end.
void note_failure(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Keeps `stage` and the libraries' `code` as the run's failure, unless an earlier one is kept already.
void note_failure_stage(FailureStage stage, int code);

// Releases everything a run created (outputs, inputs, matrices, statistics file, texts), in that order.
void release_run_state();
