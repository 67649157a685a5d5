/*
 * Builds the probe's list of an opened source's sound and subtitle streams, one SourceTrack per
 * stream in stream order. Each record takes its stream index, kind, codec name, default and forced
 * marks and channel count from the stream's parameters. Its language and title come from the
 * stream's metadata, cut to max_track_text characters.
 */
#include "engine/input/source_tracks.h"

namespace {

// Texts from a file are cut: a title is shown in a menu, never a page.
constexpr size_t max_track_text = 200;

// Empty when the key is absent or has no value, so a missing language or title reads the same as
// an empty one.
std::string metadata_text(const AVDictionary* metadata, const char* key) {
    const AVDictionaryEntry* entry = av_dict_get(metadata, key, nullptr, 0);
    return entry && entry->value ? std::string(entry->value).substr(0, max_track_text) : std::string();
}

} // namespace

std::vector<SourceTrack> list_source_tracks(const AVFormatContext* input) {
    std::vector<SourceTrack> tracks;
    for (unsigned index = 0; index < input->nb_streams; ++index) {
        const AVStream* stream = input->streams[index];
        const AVCodecParameters* par = stream->codecpar;
        // Video streams, attached pictures, data and attachments are skipped.
        if (par->codec_type != AVMEDIA_TYPE_AUDIO && par->codec_type != AVMEDIA_TYPE_SUBTITLE) continue;
        SourceTrack track;
        track.stream_index = int(index);
        track.kind = par->codec_type == AVMEDIA_TYPE_AUDIO ? track_sound : track_subtitle;
        track.language = metadata_text(stream->metadata, "language");
        // Containers say "und" for a language nobody stated; the choice rules treat it as none.
        if (track.language == "und") track.language.clear();
        track.codec = avcodec_get_name(par->codec_id);
        track.title = metadata_text(stream->metadata, "title");
        track.channels = track.kind == track_sound ? par->ch_layout.nb_channels : 0;
        track.is_default = (stream->disposition & AV_DISPOSITION_DEFAULT) != 0;
        track.forced = (stream->disposition & AV_DISPOSITION_FORCED) != 0;
        const AVCodecDescriptor* descriptor = avcodec_descriptor_get(par->codec_id);
        // False when the library has no descriptor for the codec.
        track.picture_subtitle = track.kind == track_subtitle && descriptor &&
                                 (descriptor->props & AV_CODEC_PROP_BITMAP_SUB) != 0;
        tracks.push_back(std::move(track));
    }
    return tracks;
}
