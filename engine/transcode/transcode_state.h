// The run state of one transcode: per input file, per input stream and per output stream records, and the
// routines of the transcode's files that share them. Internal to the engine; lives for one transcode call.
#pragma once

#include "engine/engine_state.h"
#include "engine/picture/picture_path.h"

#include <cstdint>
#include <vector>

struct InputFileState {
    int at_end = 0;       // reading reported end of file or an error
    int first_stream = 0; // index of this file's first stream in the input stream table
    int stream_count = 0; // streams the file had when it was opened
    // µs on the engine's clock: where reading of the file started (its start, or where it was sought to),
    // and the decoding time of the last packet read from it. A stream's first packet is expected near one of
    // them.
    int64_t read_start_us = 0;
    int64_t read_clock_us = 0;
    // Packets a trim's seek read while finding where decoding can start; taken (from read_ahead_next on)
    // before reading on.
    std::vector<PacketPtr> read_ahead;
    size_t read_ahead_next = 0;
};

struct InputStreamState {
    int input_file = 0;
    int stream_index = 0;
    AVStream* stream = nullptr;        // owned by the input file
    AVCodecContext* decoder = nullptr; // owned by the InputFile
    int unclaimed = 1;
    int needs_decoding = 0;
    int rate_emulation = 0;      // re: the input is read at its native rate
    int64_t read_start_time = 0; // µs, native-rate reading only
    uint32_t paced_frames = 0;
    int64_t first_paced_pts = 0;           // µs, position of the first paced unit
    int64_t expected_pts = AV_NOPTS_VALUE; // µs
    int64_t current_pts = 0;               // µs
    int at_start = 1;
    int64_t last_packet_dts = AV_NOPTS_VALUE; // stream time base, after the input offset
    int64_t last_frame_ts = AV_NOPTS_VALUE;   // µs, timestamp of the last decoded frame that had one
    int64_t last_picture_us = AV_NOPTS_VALUE; // video: position of the last picture handed on
    int64_t picture_spacing_us = 0;           // video: the shortest distance between two pictures so far

    // The decoding-time line of the stream's packets (µs, after the offsets): where the last packet was and
    // where the next one is expected. Discontinuities are measured on this line only, never against the
    // presentation times of decoded units, so a composition offset of any size is no jump.
    int64_t last_dts_us = AV_NOPTS_VALUE;
    int64_t next_dts_us = AV_NOPTS_VALUE;
    int jump_pending = 0;        // the last packet jumped off the line; the next one confirms or refutes it
    int64_t pending_jump_us = 0; // size of that jump
    // A stream whose first packets lie far from where its file is being read is moved to start there; one
    // far packet alone waits for the next to confirm it (a lone stray stamp moves nothing).
    int stream_placed = 0;
    int64_t stream_offset_us = 0;
    int placement_pending = 0;
    int64_t pending_distance_us = 0;
    // The last decoding stamp read (µs, after the offsets, before any correction): what the file's other
    // streams compare a stamp of theirs with.
    int64_t last_raw_us = AV_NOPTS_VALUE;
    int strays_dropped = 0;
    int line_packets = 0; // packets the decoding-time line has taken so far

    // Unit clock: a decoded unit whose timestamp leaves the line by more than the jump tolerance waits for
    // the next unit to confirm the jump; until then a picture is held back (audio is placed on the line).
    int64_t unit_jump_us = 0; // how far the last unit's position moved off the predicted one
    // Sound whose packets are stamped by their byte position (VBR MP3 in AVI declared with one-byte
    // samples): every stamp is the one before plus that packet's size. Such stamps wander with the bit rate,
    // so only the samples say where the sound is.
    // Sound whose stamps count packets (a header stating a rate far above the truth, each packet one tick
    // of a fraction of its length) says as little: its stamps step by a small part of what a packet lasts.
    int64_t step_check_dts = AV_NOPTS_VALUE;
    int step_check_size = 0;
    int byte_steps = 0, other_steps = 0, count_steps = 0;
    int units_seen = 0;
    int64_t suspect_jump_us = 0; // audio: the unconfirmed jump of the last unit
    int suspect_pending = 0;
    FramePtr held_picture;         // video: the picture whose jump awaits confirmation
    int64_t held_ts_us = 0;        // its own timestamp
    int64_t held_predicted_us = 0; // where the line put it
    float quality = 0;                        // quality of the last decoded picture (sameq)
    int64_t dispatched_us = 0; // audio: how much decoded sound was handed to the outputs (inside the range)
    bool dispatched_audible = false; // audio: whether any of it was other than digital silence

    // Decoded audio is handed on as signed 16-bit interleaved samples with this layout.
    int unit_channels = 0;
    int unit_sample_rate = 0;
    SwrPtr to_s16; // decoder sample format (and layout) to the unit layout; made at the first frame
    int to_s16_format = -1, to_s16_channels = 0, to_s16_rate = 0;
    FramePtr frame; // reused for every decoded frame
    // Restates the pixel aspect of a picture whose header states one no picture has (H.264 10000:1), which
    // the decoder would otherwise take for a new header at every picture: null when not needed.
    BsfPtr aspect_restatement;
    PacketPtr restated; // what the restatement gives back, reused
};

// Whether the sound's stamps are known to follow time rather than bytes: its packets have stepped by other
// amounts than their sizes a few times, and seldom by exactly their sizes.
inline bool stamps_follow_time(const InputStreamState& ist) {
    return ist.other_steps >= 2 && ist.other_steps > 4 * (ist.byte_steps + ist.count_steps);
}

// Whether the sound's stamps are known to count packets: most of its steps are a small part of a packet's
// length. Only the samples say where such sound is.
inline bool stamps_count_packets(const InputStreamState& ist) {
    return ist.count_steps >= 2 && ist.count_steps > 4 * ist.other_steps;
}

struct OutputStreamState {
    int output_file = 0;
    int stream_index = 0;
    int source_stream = 0;             // index in the input stream table
    AVStream* stream = nullptr;        // owned by the output file
    AVCodecContext* encoder = nullptr; // owned by the OutputStream
    OutputStream* output = nullptr;    // the engine's record of the stream (filters, copy flag)
    int needs_encoding = 0;
    int frame_count = 0;
    int sync_input = 0; // index in the input stream table
    int64_t sync_position = 0;

    // Video geometry: crop and pad bands as asked, the turn the source's display matrix asks for, and the
    // picture path that does all of it (with deinterlacing and the pixel format) to every picture.
    PictureTurn turn;
    PicturePath picture_path;
    int crop_needed = 0, crop_top = 0, crop_left = 0, crop_right = 0, crop_bottom = 0;
    int pad_needed = 0, pad_top = 0, pad_bottom = 0, pad_left = 0, pad_right = 0;
    FramePtr last_picture; // the picture on screen (the last one taken): it fills the next gap and the end

    // Audio: drift resampler (s16 to s16), FIFO of s16 interleaved bytes, and the last-step converter into
    // the encoder's own sample format.
    int audio_resample = 0;
    SwrPtr audio_resampler;
    FifoPtr audio_fifo;
    SwrPtr to_encoder_format;
    int64_t next_audio_pts = AV_NOPTS_VALUE; // lowest pts the next audio frame may carry
    int audio_placed = 0;       // the first unit has placed the sound on the output's time line
    int64_t pending_drop = 0;   // encoder samples still to drop after the input clock stepped back
    int64_t real_samples = 0;   // encoder samples of decoded sound (not made-up silence) the encoder took

    FilePtr pass_log;
    std::vector<char> pass2_stats; // first-pass statistics handed to the encoder (it keeps a pointer)

    // Muxer side: what was handed to the muxer last, in the stream's time base.
    int64_t last_dts = AV_NOPTS_VALUE;
    int64_t mux_position = AV_NOPTS_VALUE; // last written timestamp + duration
    int64_t video_pts_floor = INT64_MIN;   // vsync 0 never hands the encoder the same pts twice
    int reached_limit = 0;                 // the recording time `t` cut this stream: it takes no more
    // Where the last picture ends, µs on the output's time line, once the input has ended: the last packet
    // lasts up to there and no further, though that is less than a whole output frame.
    int64_t picture_end_us = AV_NOPTS_VALUE;
    // Subtitles: the latest text cue, written when the next one comes or at the end of the run, where it is
    // cut at the end of the picture and sound.
    PacketPtr held_cue;
    int64_t packets_written = 0;

    // What the encoder told about its last packet (the report and the statistics file show it).
    int has_coded_frame = 0;
    int coded_quality = 0; // lambda units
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
    int empty_streams = 0; // audio or video outputs that received nothing; so is a run with any
    // Where every output ends, µs on the output's time line: the recording time; INT64_MAX when none.
    int64_t recording_limit_us = INT64_MAX;
    // How far what the engine makes up (repeated pictures, silence, filled gaps) may reach, µs on the
    // output's time line: the end the inputs announce plus a second, never past the recording time.
    // Real pictures and sound pass it: a header may under-announce its file.
    int64_t invented_limit_us = INT64_MAX;
    // The end the inputs announce on the output's time line (without the slack); INT64_MAX when unknown.
    int64_t announced_end_us = INT64_MAX;
};

// How far a unit's or a packet's timestamp may leave the predicted line before it counts as a jump that the
// next one must confirm.
inline constexpr int64_t clock_jump_tolerance_us = 500000;
// How far the sound's sample count may part from its stamps before silence is put in or samples dropped:
// many gaps each too small to be a jump (sound packets stamped further apart than they last) add up, while
// the stamps' own rounding and jitter stay far below it.
inline constexpr int64_t sound_drift_bound_us = 100000;

// --- transcode_loop.cpp
// Runs the main loop and the end of the run (flush, trailers, last report, codec close). Returns 0, or 1
// when a muxer refused packets or a trailer.
int transcode_main_loop(TranscodeRun& run);
// Position of an output stream in seconds, as the loop and the report compare them; a stream cut at the
// recording limit counts as being there.
double output_position_seconds(const OutputStreamState& ost, int64_t recording_limit_us);

// --- decode_dispatch.cpp
// Decodes (or copies) one packet, or drains the decoder and its encoders when `packet` is null.
// Returns 0, or -1 after a decoding error.
int process_input_packet(TranscodeRun& run, int input_index, const AVPacket* packet);
// Filters `packet` through the stream's bitstream filters and hands it to the muxer; counts failures in
// `run`. `packet` is in the output stream's time base; it is left blank.
void write_packet(TranscodeRun& run, OutputStreamState& ost, AVPacket* packet);
// Receives every packet the encoder has ready and writes it; returns the size of the last one (0: none),
// or a negative library error. With `pump_between_packets` the host's messages are handled after each
// packet (for the encoders' flush at the end, which has no input packets between which to pump), unless
// the run was asked to stop.
int drain_encoder(TranscodeRun& run, OutputStreamState& ost, bool pump_between_packets = false);
// Writes the subtitle cues still held, none shown past where the picture and sound end: a cue that lasts
// longer would make the file longer than its picture.
void write_held_cues(TranscodeRun& run);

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
// Opens the stream's picture path for pictures like `picture`, or, when null, like the input stream's
// parameters announce. False with the reason on standard error when it cannot be made.
bool open_picture_path(OutputStreamState& ost, const InputStreamState& ist, const AVFrame* picture);
// Frame-rate sync, geometry, encoding and writing of one decoded picture. Returns the size of the last
// packet written (0 when none).
int output_video(TranscodeRun& run, OutputStreamState& ost, InputStreamState& ist, const AVFrame* picture);
// End of input: drains the picture path and the video encoder.
void flush_video_encoder(TranscodeRun& run, OutputStreamState& ost);

// --- stream_time_line.cpp
// Where reading of each input starts on the engine's clock (its start, or where it was sought to).
void init_read_clocks(TranscodeRun& run);
// Called with every packet of a used stream after the input offsets: a stream whose first packet lies
// further than a jump of the clock may be both from where its file is being read and from where reading
// started (a stream stamped hours away from the others) is moved to start with the file, with a warning.
// Keeps the file's read clock.
void place_stream_packet(TranscodeRun& run, InputStreamState& ist, AVPacket* packet);
// Sets run.recording_limit_us (the recording time) and run.invented_limit_us (the end the inputs announce
// plus a second, or the recording time when that comes first).
void set_recording_limit(TranscodeRun& run);
// Notes how a sound packet's decoding time steps from the previous one's (byte-counted stamps or not).
void note_stamp_step(InputStreamState& ist, const AVPacket* packet);

// --- progress_report.cpp
// Builds the report line and hands the progress record to the host, at most every 0.5 s unless last.
void report_progress(TranscodeRun& run, bool is_last_report);
// Appends one line about the frame just written to the video statistics file.
void write_video_stats(OutputStreamState& ost, int frame_size);

// Wall clock in microseconds.
int64_t wall_time_us();
// Channel count of a codec context, whichever of its layout fields the creator filled.
int codec_channels(const AVCodecContext* context);
