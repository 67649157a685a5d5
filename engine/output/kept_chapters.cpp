/*
 * Copies the first input's chapters into each output whose muxer is named mp4, mov or ipod. Each
 * chapter is rescaled to microseconds, shifted by the input's ts_offset minus ss_us, and appended
 * to the output's chapter array along with its metadata.
 */
#include "engine/output/kept_chapters.h"

extern "C" {
#include <libavutil/mathematics.h>
}

#include <algorithm>
#include <cstring>

namespace {

// MP4 players show chapters; the other formats the converter writes keep none.
bool keeps_chapters(const AVFormatContext* output) {
    const char* name = output->oformat ? output->oformat->name : nullptr;
    return name && (std::strcmp(name, "mp4") == 0 || std::strcmp(name, "mov") == 0 || std::strcmp(name, "ipod") == 0);
}

} // namespace

bool keep_chapters(std::vector<OutputFile>& outputs, const std::vector<InputFile>& inputs, int64_t ss_us,
                   int64_t limit_us) {
    if (inputs.empty() || !inputs.front().context) return true;
    const AVFormatContext* input = inputs.front().context.get();
    // Example: with ts_offset 0 and ss_us 10000000, a 5 s to 20 s chapter becomes 0 to 10 s, and a
    // 2 s to 8 s chapter gets start 0 and end -2000000, so it is dropped below.
    const int64_t offset_us = inputs.front().ts_offset - ss_us;
    for (OutputFile& file : outputs) {
        AVFormatContext* output = file.context.get();
        // An output that already has chapters is left alone, so a second call adds none.
        if (!output || !keeps_chapters(output) || output->nb_chapters > 0) continue;
        for (unsigned i = 0; i < input->nb_chapters; ++i) {
            const AVChapter* chapter = input->chapters[i];
            if (chapter->time_base.num <= 0 || chapter->time_base.den <= 0) continue;
            const int64_t start =
                std::max<int64_t>(av_rescale_q(chapter->start, chapter->time_base, AV_TIME_BASE_Q) + offset_us, 0);
            int64_t end = av_rescale_q(chapter->end, chapter->time_base, AV_TIME_BASE_Q) + offset_us;
            end = std::min(end, limit_us);
            if (end <= start) continue;
            auto* kept = static_cast<AVChapter*>(av_mallocz(sizeof(AVChapter)));
            // When allocation fails, the chapters already added stay in place and the outputs
            // after this one get none.
            if (!kept || av_dynarray_add_nofree(&output->chapters, reinterpret_cast<int*>(&output->nb_chapters),
                                                kept) < 0) {
                av_free(kept);
                return false;
            }
            // Read after the append, so ids count from 1 in the order the chapters are kept.
            kept->id = int64_t(output->nb_chapters);
            kept->time_base = AV_TIME_BASE_Q;
            kept->start = start;
            kept->end = end;
            av_dict_copy(&kept->metadata, chapter->metadata, 0);
        }
    }
    return true;
}
