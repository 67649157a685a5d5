/*
 * Builds one output stream state per output stream, in file order, and ties each to an input
 * stream that feeds it and an input stream whose clock it follows. With map entries, the nth entry
 * feeds the nth output stream counted across all output files, and the source and sync streams are
 * given apart. Without them, each output takes an unclaimed input stream of its media type, and
 * the source is also its sync stream. Claiming a source steers later outputs of that type to other
 * streams. map_streams must run before print_stream_mapping reads run.outputs.
 */
#include "engine/transcode/stream_mapping.h"

#include "engine/input/source_span.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <cstdio>

namespace {

// An encoder's codec type decides when the stream is encoded; a stream without one falls back to
// its stream parameters.
AVMediaType output_media_type(const OutputStream& os) {
    if (os.encoder) return os.encoder->codec_type;
    return os.stream->codecpar->codec_type;
}

AVMediaType input_media_type(const InputStreamState& ist) {
    if (ist.decoder) return ist.decoder->codec_type;
    return ist.stream->codecpar->codec_type;
}

// A stream an output may take without being told: cover art and image attachments are never the video.
bool automatic_choice(const InputStreamState& ist, AVMediaType type) {
    return input_media_type(ist) == type && (type != AVMEDIA_TYPE_VIDEO || is_content_stream(ist.stream));
}

// The first unclaimed input stream of `type`, unless its file holds several and the library names another
// one as the file's best (the one that carries pictures or samples, then the highest bit rate): a file may
// hold the same video several times at different rates with some of the copies empty. -1 when none.
int best_unclaimed_stream(const TranscodeRun& run, AVMediaType type) {
    int first = -1;
    for (size_t i = 0; i < run.inputs.size(); ++i) {
        const InputStreamState& ist = run.inputs[i];
        if (!ist.unclaimed || !automatic_choice(ist, type)) continue;
        if (first < 0) first = int(i);
        // main_video_stream and av_find_best_stream give a stream index within the file, compared
        // with ist.stream_index in that same file; if the file's best is already claimed, no
        // candidate matches and the first unclaimed one is returned.
        AVFormatContext* context = run.input_files[size_t(ist.input_file)].context.get();
        const int best = type == AVMEDIA_TYPE_VIDEO ? main_video_stream(context)
                                                    : av_find_best_stream(context, type, -1, -1, nullptr, 0);
        if (best == ist.stream_index) return int(i);
    }
    return first;
}

} // namespace

SetupResult map_streams(TranscodeRun& run, const std::vector<StreamMapEntry>& maps) {
    // Every output file needs at least one stream, and total counts them all so the number of map
    // entries can be checked against it.
    int total = 0;
    for (OutputFile& file : run.output_files) {
        if (file.streams.empty()) {
            note_failure("Output file does not contain any stream");
            return {1};
        }
        total += int(file.streams.size());
    }

    if (!maps.empty()) {
        if (int(maps.size()) != total) {
            note_failure("Number of stream maps must match number of output streams");
            return {1};
        }
        const int file_count = int(run.files.size());
        for (const StreamMapEntry& m : maps) {
            if (m.file < 0 || m.file >= file_count || m.stream < 0 ||
                m.stream >= run.files[m.file].stream_count) {
                note_failure("Could not find input stream #%d.%d", m.file, m.stream);
                return {1};
            }
            if (m.sync_file < 0 || m.sync_file >= file_count || m.sync_stream < 0 ||
                m.sync_stream >= run.files[m.sync_file].stream_count) {
                note_failure("Could not find sync stream #%d.%d", m.sync_file, m.sync_stream);
                return {1};
            }
        }
    }

    // n counts output streams across all files, which is how the nth map entry finds its output.
    int n = 0;
    for (size_t f = 0; f < run.output_files.size(); ++f) {
        OutputFile& file = run.output_files[f];
        for (size_t s = 0; s < file.streams.size(); ++s, ++n) {
            OutputStreamState ost;
            ost.output_file = int(f);
            ost.stream_index = int(s);
            ost.stream = file.streams[s].stream;
            ost.encoder = file.streams[s].encoder.get();
            ost.output = &file.streams[s];
            const AVMediaType type = output_media_type(file.streams[s]);
            int source = -1;
            if (!maps.empty()) {
                const StreamMapEntry& m = maps[n];
                // For example, a file whose first_stream is 3 with a map stream of 2 gives
                // run.inputs[5].
                source = run.files[m.file].first_stream + m.stream;
                if (input_media_type(run.inputs[source]) != type) {
                    note_failure("Codec type mismatch for mapping #%d.%d -> #%d.%d", m.file, m.stream, int(f),
                                 int(s));
                    return {1};
                }
                ost.sync_input = run.files[m.sync_file].first_stream + m.sync_stream;
            } else {
                source = best_unclaimed_stream(run, type);
                // No free stream of this type: the last one feeds several outputs.
                if (source < 0)
                    for (size_t i = run.inputs.size(); i-- > 0;)
                        if (automatic_choice(run.inputs[i], type)) {
                            source = int(i);
                            break;
                        }
                if (source < 0) {
                    note_failure("Could not find input stream matching output stream #%d.%d", int(f), int(s));
                    return {1};
                }
                ost.sync_input = source;
            }
            ost.source_stream = source;
            // Marking the source as claimed makes best_unclaimed_stream skip it for the next
            // output of the same type.
            run.inputs[source].unclaimed = 0;
            run.outputs.push_back(std::move(ost));
        }
    }
    return {};
}

void print_stream_mapping(TranscodeRun& run) {
    for (size_t f = 0; f < run.output_files.size(); ++f)
        av_dump_format(run.output_files[f].context.get(), int(f), run.output_files[f].context->url, 1);
    if (engine.settings.v < 0) return;
    std::fprintf(stderr, "Stream mapping:\n");
    for (const OutputStreamState& ost : run.outputs) {
        const InputStreamState& source = run.inputs[ost.source_stream];
        std::fprintf(stderr, "  Stream #%d.%d -> #%d.%d", source.input_file, source.stream_index,
                     ost.output_file, ost.stream_index);
        // The sync stream is printed only when it differs from the source, which happens only
        // through map entries.
        if (ost.sync_input != ost.source_stream) {
            const InputStreamState& sync = run.inputs[ost.sync_input];
            std::fprintf(stderr, " [sync #%d.%d]", sync.input_file, sync.stream_index);
        }
        std::fprintf(stderr, "\n");
    }
}
