// -subtitle_input: a subtitle file read beside the source. It is opened like any input, and refused with a
// reason the person understands when it holds no subtitles the engine can read (random bytes, another kind
// of file): the run fails before anything is written.
#include "engine/input/input_file.h"
#include "engine/input/text_encoding.h"
#include "engine/options/option_handlers.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/opt.h>
}

#include <cstdio>

void opt_subtitle_input(const char* text) {
    const size_t inputs_before = engine.input_files.size();
    open_input_file(text);
    bool readable = engine.input_files.size() > inputs_before;
    if (readable) {
        const AVFormatContext* input = engine.input_files.back().context.get();
        const AVCodecParameters* first = input->nb_streams > 0 ? input->streams[0]->codecpar : nullptr;
        readable =
            first && first->codec_type == AVMEDIA_TYPE_SUBTITLE && avcodec_find_decoder(first->codec_id);
    }
    if (readable) {
        // A file of the time before UTF-8 is read in its own code page rather than emptied line by line.
        const std::string encoding = legacy_text_encoding(text);
        AVCodecContext* decoder = engine.input_files.back().decoders.empty()
                                      ? nullptr
                                      : engine.input_files.back().decoders[0].get();
        if (!encoding.empty() && decoder && av_opt_set(decoder, "sub_charenc", encoding.c_str(), 0) >= 0)
            std::fprintf(stderr, "The subtitle file %s is not UTF-8: it is read as %s\n", text,
                         text_encoding_name(encoding).c_str());
        return;
    }
    // Another input must not take its place: the stream references after it count on its number.
    engine.input_files.resize(inputs_before);
    note_failure("The subtitle file %s cannot be read", text);
    // Opening it may have noted a source that cannot be read: it is the subtitle file that cannot.
    engine.failure = {FailureStage::subtitle_file, AVERROR_INVALIDDATA};
    ++engine.setup_errors;
}
