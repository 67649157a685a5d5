/*
 * Picks which compressors a pre-conversion uses from the names in the video-edit control's lists.
 * For video, ChooseCompressors prefers the last name containing DivX over the last containing
 * XviD; for audio, it prefers MPEG Layer-3 over PCM. NamesOf copies a CompressorList into names in
 * list order, so the indices it returns match the list.
 */
#include "jobs/preconversion/preconversion.h"

#include "jobs/preconversion/video_edit.h"

namespace {

// The last index whose name contains `part`; -1 when none does.
int LastNaming(const std::vector<std::string>& names, const char* part) {
    int found = -1;
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i].find(part) != std::string::npos) found = int(i);
    return found;
}

int Preferred(int first, int second) {
    // Preferred(-1, 3) gives 3, and when both are -1 the result is -1.
    return first >= 0 ? first : second;
}

} // namespace

CompressorChoice ChooseCompressors(const std::vector<std::string>& video_names,
                                   const std::vector<std::string>& audio_names) {
    CompressorChoice choice;
    choice.video = Preferred(LastNaming(video_names, "DivX"), LastNaming(video_names, "XviD"));
    choice.audio = Preferred(LastNaming(audio_names, "MPEG Layer-3"), LastNaming(audio_names, "PCM"));
    return choice;
}

std::vector<std::string> NamesOf(const CompressorList& list) {
    std::vector<std::string> names;
    for (short i = 0; i < list.Count(); ++i)
        names.push_back(list.Item(i));
    return names;
}
