/*
 * Asks the mediainfo program for a JSON description of a file and turns it into an
 * IndependentReading. ReadIndependently starts the program and waits up to a minute. It fails with
 * a reason when the program does not exit normally with code 0, or when its output holds no
 * tracks. Otherwise each track is sorted by its "@type": the General track gives the length and
 * size, and the first Video and first Audio tracks fill their own fields. Number reads the numeric
 * values, which mediainfo writes as strings.
 */
#include "independent_reading.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

namespace {

// Because the value is a JSON string, "12.345" gives 12.345. A missing key or non-numeric text
// gives 0, the field's "none" value.
double Number(const QJsonObject& track, const char* key) {
    return track.value(key).toString().toDouble();
}

} // namespace

std::optional<IndependentReading> ReadIndependently(const std::string& path, std::string* error) {
    QProcess reader;
    reader.start("mediainfo", {"--Output=JSON", QString::fromStdString(path)});
    // A failed start, a crash or a timeout all count as unread. On both failure paths `error` is
    // written, so it must not be null.
    const bool read = reader.waitForFinished(60000) && reader.exitStatus() == QProcess::NormalExit;
    if (!read || reader.exitCode() != 0) {
        *error = "mediainfo could not read " + path + ": " + reader.errorString().toStdString() +
                 reader.readAllStandardError().toStdString();
        return std::nullopt;
    }
    QJsonParseError parse_error;
    const QJsonDocument document = QJsonDocument::fromJson(reader.readAllStandardOutput(), &parse_error);
    const QJsonArray tracks = document.object().value("media").toObject().value("track").toArray();
    // A parse failure gives an empty object, so `tracks` is empty as well and one test covers both
    // cases.
    if (document.isNull() || tracks.isEmpty()) {
        *error = "mediainfo gave no tracks for " + path + ": " + parse_error.errorString().toStdString();
        return std::nullopt;
    }
    IndependentReading reading;
    for (const QJsonValue& value : tracks) {
        const QJsonObject track = value.toObject();
        const QString type = track.value("@type").toString();
        if (type == "General") {
            reading.duration_seconds = Number(track, "Duration");
            reading.file_bytes = track.value("FileSize").toString().toLongLong();
        } else if (type == "Video" && reading.video_format.empty()) {
            reading.video_format = track.value("Format").toString().toStdString();
            reading.video_profile = track.value("Format_Profile").toString().toStdString();
            reading.video_level = track.value("Format_Level").toString().toStdString();
            reading.video_codec_id = track.value("CodecID").toString().toStdString();
            // "1920" becomes 1920.0 and then 1920; any fraction is cut toward zero.
            reading.width = int(Number(track, "Width"));
            reading.height = int(Number(track, "Height"));
            reading.frame_rate = Number(track, "FrameRate");
            reading.pixel_aspect = Number(track, "PixelAspectRatio");
            reading.rotation_degrees = Number(track, "Rotation");
            reading.chroma_subsampling = track.value("ChromaSubsampling").toString().toStdString();
            reading.bit_depth = int(Number(track, "BitDepth"));
            reading.colour_primaries = track.value("colour_primaries").toString().toStdString();
            reading.transfer_characteristics =
                track.value("transfer_characteristics").toString().toStdString();
            reading.matrix_coefficients = track.value("matrix_coefficients").toString().toStdString();
            reading.colour_range = track.value("colour_range").toString().toStdString();
            reading.colour_source = track.value("colour_description_present_Source").toString().toStdString();
            reading.hdr_format = track.value("HDR_Format").toString().toStdString();
        } else if (type == "Audio" && reading.audio_format.empty()) {
            reading.audio_format = track.value("Format").toString().toStdString();
            reading.sample_rate = int(Number(track, "SamplingRate"));
            reading.channels = int(Number(track, "Channels"));
        }
    }
    return reading;
}
