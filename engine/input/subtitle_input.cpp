// -subtitle_input: a subtitle file read beside the source. It is opened like any input, and refused with a
// reason the person understands when it holds no subtitles the engine can read (random bytes, another kind
// of file): the run fails before anything is written.
#include "engine/input/input_file.h"
#include "engine/options/option_handlers.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

void opt_subtitle_input(const char* text) {
    const size_t inputs_before = engine.input_files.size();
    open_input_file(text);
    bool readable = engine.input_files.size() > inputs_before;
    if (readable) {
        const AVFormatContext* input = engine.input_files.back().context.get();
        const AVCodecParameters* first = input->nb_streams > 0 ? input->streams[0]->codecpar : nullptr;
        readable = first && first->codec_type == AVMEDIA_TYPE_SUBTITLE && avcodec_find_decoder(first->codec_id);
    }
    if (readable) return;
    // Another input must not take its place: the stream references after it count on its number.
    engine.input_files.resize(inputs_before);
    note_failure("The subtitle file %s cannot be read", text);
    // Opening it may have noted a source that cannot be read: it is the subtitle file that cannot.
    engine.failure = {FailureStage::subtitle_file, AVERROR_INVALIDDATA};
    ++engine.setup_errors;
}
