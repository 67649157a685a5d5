// The run state of one transcode: per input file, per input stream and per output stream records, and the
// routines of the transcode's files that share them. Internal to the engine; lives for one transcode call.
#pragma once

#include "engine/engine_state.h"

#include <cstdint>
#include <vector>

struct InputFileState {
    int at_end = 0;        // reading reported end of file or an error
    int first_stream = 0;  // index of this file's first stream in the input stream table
    int stream_count = 0;  // streams the file had when it was opened
};

struct InputStreamState {
    int input_file = 0;
    int stream_index = 0;
    AVStream* stream = nullptr;        // owned by the input file
    AVCodecContext* decoder = nullptr;  // owned by the InputFile
    int unclaimed = 1;
    int needs_decoding = 0;
    int64_t read_start_time = 0;  // µs, native-rate reading only
    uint32_t paced_frames = 0;
    int64_t expected_pts = AV_NOPTS_VALUE;  // µs
    int64_t current_pts = 0;                // µs
    int at_start = 1;
    int64_t last_packet_dts = AV_NOPTS_VALUE;  // stream time base, after the input offset
    int64_t last_frame_ts = AV_NOPTS_VALUE;  // µs, timestamp of the last decoded frame that had one
    float quality = 0;  // quality of the last decoded picture (sameq)

    // Decoded audio is handed on as signed 16-bit interleaved samples with this layout.
    int unit_channels = 0;
    int unit_sample_rate = 0;
    SwrPtr to_s16;  // decoder sample format (and layout) to the unit layout; made at the first frame
    int to_s16_format = -1, to_s16_channels = 0, to_s16_rate = 0;
    FramePtr frame;  // reused for every decoded frame
};

struct OutputStreamState {
    int output_file = 0;
    int stream_index = 0;
    int source_stream = 0;  // index in the input stream table
    AVStream* stream = nullptr;         // owned by the output file
    AVCodecContext* encoder = nullptr;  // owned by the OutputStream
    OutputStream* output = nullptr;     // the engine's record of the stream (filters, copy flag)
    int needs_encoding = 0;
    int frame_count = 0;
    int sync_input = 0;  // index in the input stream table
    int64_t sync_position = 0;

    // Video geometry.
    int scale_needed = 0;
    FramePtr work_picture;
    SwsPtr scaler;
    int scale_source_width = 0, scale_source_height = 0, scale_source_format = -1;
    int crop_needed = 0, crop_top = 0, crop_left = 0, crop_right = 0, crop_bottom = 0;
    int pad_needed = 0, pad_top = 0, pad_bottom = 0, pad_left = 0, pad_right = 0;
    FramePtr last_picture;  // the last picture encoded, repeated at the end to fill its duration

    // Audio: drift resampler (s16 to s16), FIFO of s16 interleaved bytes, and the last-step converter into
    // the encoder's own sample format.
    int audio_resample = 0;
    SwrPtr audio_resampler;
    FifoPtr audio_fifo;
    SwrPtr to_encoder_format;
    int64_t next_audio_pts = AV_NOPTS_VALUE;  // lowest pts the next audio frame may carry

    FilePtr pass_log;
    std::vector<char> pass2_stats;  // first-pass statistics handed to the encoder (it keeps a pointer)

    // Muxer side: what was handed to the muxer last, in the stream's time base.
    int64_t last_dts = AV_NOPTS_VALUE;
    int64_t mux_position = AV_NOPTS_VALUE;  // last written timestamp + duration
    int64_t video_pts_floor = INT64_MIN;    // vsync 0 never hands the encoder the same pts twice
    int reached_limit = 0;                  // the recording time `t` cut this stream: it takes no more
    int64_t packets_written = 0;

    // What the encoder told about its last packet (the report and the statistics file show it).
    int has_coded_frame = 0;
    int coded_quality = 0;  // lambda units
    int coded_pict_type = 0;
    int coded_key_frame = 0;
    uint64_t coded_error[3] = {};
};

struct TranscodeRun {
    std::vector<OutputFile>& output_files;
    std::vector<InputFile>& input_files;
    std::vector<InputFileState> files;
    std::vector<InputStreamState> inputs;
    std::vector<OutputStreamState> outputs;
    int write_errors = 0;  // muxer refusals; a run with any is a failed run
};

// --- transcode_loop.cpp
// Runs the main loop and the end of the run (flush, trailers, last report, codec close). Returns 0, or 1
// when a muxer refused packets or a trailer.
int transcode_main_loop(TranscodeRun& run);
// Position of an output stream in seconds, as the loop and the report compare them.
double output_position_seconds(const OutputStreamState& ost);

// --- decode_dispatch.cpp
// Decodes (or copies) one packet, or drains the decoder and its encoders when `packet` is null.
// Returns 0, or -1 after a decoding error.
int process_input_packet(TranscodeRun& run, int input_index, const AVPacket* packet);
// Filters `packet` through the stream's bitstream filters and hands it to the muxer; counts failures in
// `run`. `packet` is in the output stream's time base; it is left blank.
void write_packet(TranscodeRun& run, OutputStreamState& ost, AVPacket* packet);
// Receives every packet the encoder has ready and writes it; returns the size of the last one (0: none),
// or a negative library error.
int drain_encoder(TranscodeRun& run, OutputStreamState& ost);

// --- audio_output.cpp
// One decoded unit of s16 interleaved samples (input stream's unit layout) for a re-encoded audio output.
void output_audio(TranscodeRun& run, OutputStreamState& ost, InputStreamState& ist, const uint8_t* samples,
                  int size);
// End of input: encodes what waits in the FIFO (when the encoder takes a short frame) and drains it.
void flush_audio_encoder(TranscodeRun& run, OutputStreamState& ost);
// The decoder's output converted into the unit layout, in the engine-wide decoded-sample buffer.
// Returns the byte count (0 when nothing came out), or a negative library error.
int convert_decoded_audio(InputStreamState& ist, const AVFrame* frame, std::vector<uint8_t>& buffer);

// --- video_output.cpp
// Seconds of the output stream's sync input past the start offset `ss`.
double sync_input_time(const TranscodeRun& run, const OutputStreamState& ost);
// Deinterlaces `picture` when asked; returns the replacement (null when the picture is used as decoded).
FramePtr prepare_video_frame(const AVFrame* picture);
// Frame-rate sync, geometry, encoding and writing of one decoded picture. Returns the size of the last
// packet written (0 when none).
int output_video(TranscodeRun& run, OutputStreamState& ost, InputStreamState& ist, const AVFrame* picture);
// End of input: drains the video encoder.
void flush_video_encoder(TranscodeRun& run, OutputStreamState& ost);

// --- progress_report.cpp
// Builds the report line and hands the progress record to the host, at most every 0.5 s unless last.
void report_progress(TranscodeRun& run, bool is_last_report);
// Appends one line about the frame just written to the video statistics file.
void write_video_stats(OutputStreamState& ost, int frame_size);

// Wall clock in microseconds.
int64_t wall_time_us();
// Channel count of a codec context, whichever of its layout fields the creator filled.
int codec_channels(const AVCodecContext* context);
