/*
 * Turns a task's probed tracks, the subtitle files beside its source and its track choice into one
 * JSON object, and reads such an object back into a task. TracksObject writes every field.
 * ReadTracks reads the same key names, skips list entries it cannot use, and falls back to -1, 0,
 * false or empty text where a value is missing or of another JSON type. Both functions must keep
 * the same keys for a kept queue to come back intact. ReadTracks appends to the task's track and
 * sidecar lists rather than replacing them.
 */
#include "jobs/task/queue_tracks.h"

#include <QJsonArray>

namespace {

QString Text(const std::string& text) {
    return QString::fromStdString(text);
}

std::string TextOf(const QJsonObject& object, const char* key) {
    return object.value(key).toString().toStdString();
}

int NumberOf(const QJsonObject& object, const char* key, int fallback) {
    const QJsonValue value = object.value(key);
    // A missing value, or one that is not a JSON number (text, null, bool), gives `fallback`
    // rather than Qt's zero, so an absent stream index reads as -1 and not as stream 0.
    return value.isDouble() ? value.toInt(fallback) : fallback;
}

} // namespace

QJsonObject TracksObject(const TaskRecord& task) {
    QJsonObject object;
    object["video_stream"] = task.video_stream;
    QJsonArray tracks;
    for (const SourceTrack& track : task.tracks) {
        QJsonObject element;
        element["stream"] = track.stream_index;
        // Every kind other than track_sound is written as "subtitle", which ReadTracks maps back
        // to track_subtitle.
        element["kind"] = track.kind == track_sound ? "sound" : "subtitle";
        element["language"] = Text(track.language);
        element["codec"] = Text(track.codec);
        element["title"] = Text(track.title);
        element["channels"] = track.channels;
        element["default"] = track.is_default;
        element["forced"] = track.forced;
        element["picture"] = track.picture_subtitle;
        tracks.append(element);
    }
    object["list"] = tracks;
    QJsonArray sidecars;
    for (const SidecarSubtitle& sidecar : task.sidecar_subtitles)
        sidecars.append(QJsonObject{{"path", Text(sidecar.path)}, {"language", Text(sidecar.language)}});
    object["files"] = sidecars;
    const TrackChoice& choice = task.track_choice;
    object["choice"] = QJsonObject{{"made_by_person", choice.made_by_person},
                                   {"sound", choice.sound_stream},
                                   {"second_sound", choice.second_sound_stream},
                                   {"subtitle", choice.subtitle_stream},
                                   {"subtitle_file", Text(choice.subtitle_file)},
                                   {"burn", choice.burn}};
    return object;
}

void ReadTracks(const QJsonObject& object, TaskRecord& task) {
    // A missing or non-numeric "video_stream" keeps whatever the task already holds, unlike the
    // choice's streams below, which fall back to -1.
    task.video_stream = NumberOf(object, "video_stream", task.video_stream);
    for (const QJsonValue& value : object.value("list").toArray()) {
        const QJsonObject element = value.toObject();
        SourceTrack track;
        track.stream_index = NumberOf(element, "stream", -1);
        const QString kind = element.value("kind").toString();
        // An entry with no index, a negative index or an unknown kind is dropped, so a damaged
        // entry is never loaded as the wrong kind of track.
        if (track.stream_index < 0 || (kind != "sound" && kind != "subtitle")) continue;
        track.kind = kind == "sound" ? track_sound : track_subtitle;
        track.language = TextOf(element, "language");
        track.codec = TextOf(element, "codec");
        track.title = TextOf(element, "title");
        track.channels = NumberOf(element, "channels", 0);
        track.is_default = element.value("default").toBool();
        track.forced = element.value("forced").toBool();
        track.picture_subtitle = element.value("picture").toBool();
        task.tracks.push_back(std::move(track));
    }
    for (const QJsonValue& value : object.value("files").toArray()) {
        const QJsonObject element = value.toObject();
        // A sidecar without a path is dropped; its language may still be empty.
        if (const std::string path = TextOf(element, "path"); !path.empty())
            task.sidecar_subtitles.push_back({path, TextOf(element, "language")});
    }
    // A missing "choice" reads as an empty object, so every stream falls back to -1, the file to
    // empty text, and made_by_person and burn to false.
    const QJsonObject choice = object.value("choice").toObject();
    task.track_choice.made_by_person = choice.value("made_by_person").toBool();
    task.track_choice.sound_stream = NumberOf(choice, "sound", -1);
    task.track_choice.second_sound_stream = NumberOf(choice, "second_sound", -1);
    task.track_choice.subtitle_stream = NumberOf(choice, "subtitle", -1);
    task.track_choice.subtitle_file = TextOf(choice, "subtitle_file");
    task.track_choice.burn = choice.value("burn").toBool();
}
