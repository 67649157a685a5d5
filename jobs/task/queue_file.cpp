#include "jobs/task/queue_file.h"

#include "jobs/settings/program_folders.h"
#include "jobs/task/queue_tracks.h"

#include "profiles/profile_attributes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>

namespace {

constexpr const char* format_name = "quillon-queue";
constexpr int format_version = 1;
// Far beyond any real list (a row takes a few hundred bytes); a larger file is not ours.
constexpr qint64 largest_file_bytes = 64LL * 1024 * 1024;

QString StatusName(int status) {
    switch (status) {
    case task_finished:
        return "finished";
    case task_failed:
        return "failed";
    case task_stopped:
        return "stopped";
    case task_skipped:
        return "skipped";
    default:
        return "waiting";
    }
}

QJsonObject TaskObject(const TaskRecord& task) {
    QJsonObject object;
    object["source"] = QString::fromStdString(task.source_path);
    object["begin_seconds"] = task.begin_seconds;
    object["end_seconds"] = task.end_seconds;
    object["duration_seconds"] = task.duration_seconds;
    if (task.frame_rate > 0) object["frame_rate"] = task.frame_rate;
    if (task.picture_width > 0 && task.picture_height > 0)
        object["picture_size"] = QJsonArray{task.picture_width, task.picture_height};
    if (!task.picture_light.empty()) object["picture_light"] = QString::fromStdString(task.picture_light);
    object["title"] = QString::fromStdString(task.title);
    object["has_video"] = task.has_video != 0;
    object["has_audio"] = task.has_audio != 0;
    object["output_name"] = QString::fromStdString(task.output_name);
    object["output_path"] = QString::fromStdString(task.output_path);
    object["checked"] = task.checked;
    object["status"] = StatusName(task.status);
    object["failure_reason"] = QString::fromStdString(task.failure_reason);
    object["warning"] = QString::fromStdString(task.warning);
    object["needs_preconversion"] = task.needs_preconversion != 0;
    object["profile"] = QString::fromStdString(task.profile_name);
    QJsonObject settings;
    for (const auto& [name, value] : ProfileAttributesOf(task.settings))
        settings[QString::fromStdString(name)] = QString::fromStdString(value);
    object["settings"] = settings;
    object["tracks"] = TracksObject(task);
    // The log of the task's last run; only a path, read when the user asks for it.
    if (!task.log_path.empty()) object["log_path"] = QString::fromStdString(task.log_path);
    // The sub-folder of a task added with its folder's tree.
    if (!task.output_subfolder.empty())
        object["output_subfolder"] = QString::fromStdString(task.output_subfolder);
    return object;
}

bool ReadText(const QJsonObject& object, const char* key, std::string& value, bool required) {
    const QJsonValue field = object.value(key);
    if (field.isUndefined() && !required) return true;
    if (!field.isString()) return false;
    value = field.toString().toStdString();
    return true;
}

bool ReadSeconds(const QJsonObject& object, const char* key, double& value) {
    const QJsonValue field = object.value(key);
    if (!field.isDouble() || !std::isfinite(field.toDouble()) || field.toDouble() < 0) return false;
    value = field.toDouble();
    return true;
}

bool ReadFlag(const QJsonObject& object, const char* key, bool fallback) {
    const QJsonValue field = object.value(key);
    return field.isBool() ? field.toBool() : fallback;
}

bool SourceExists(const std::string& path) {
    return QFileInfo(QString::fromStdString(path)).isFile();
}

// The task's own settings as the file keeps them: false when the element has none (a list written before
// tasks had settings of their own), and for settings that are not a set of attribute texts.
bool ReadSettings(const QJsonObject& object, TaskRecord& task, bool& present) {
    const QJsonValue field = object.value("settings");
    present = !field.isUndefined();
    if (!present) return true;
    if (!field.isObject()) return false;
    ProfileAttributes attributes;
    const QJsonObject settings = field.toObject();
    for (auto it = settings.begin(); it != settings.end(); ++it) {
        if (!it.value().isString()) return false;
        attributes[it.key().toStdString()] = it.value().toString().toStdString();
    }
    ResetOutputSettings(task.settings);
    ApplyProfileAttributes(attributes, task.settings);
    return ReadText(object, "profile", task.profile_name, false);
}

// The task of one element of the list, as it comes back at a start; false when the element is not a task.
// `has_settings` tells whether the element held the task's own settings.
bool ReadTask(const QJsonValue& element, TaskRecord& task, bool& has_settings) {
    if (!element.isObject()) return false;
    const QJsonObject object = element.toObject();
    if (!ReadText(object, "source", task.source_path, true) || task.source_path.empty()) return false;
    if (!ReadSeconds(object, "begin_seconds", task.begin_seconds) ||
        !ReadSeconds(object, "end_seconds", task.end_seconds) ||
        !ReadSeconds(object, "duration_seconds", task.duration_seconds) ||
        task.begin_seconds > task.end_seconds)
        return false;
    // A list kept before the rate was kept reads as an unknown rate.
    if (const QJsonValue rate = object.value("frame_rate"); rate.isDouble() && rate.toDouble() > 0)
        task.frame_rate = rate.toDouble();
    if (const QJsonArray size = object.value("picture_size").toArray(); size.size() == 2) {
        task.picture_width = std::max(0, size[0].toInt());
        task.picture_height = std::max(0, size[1].toInt());
    }
    // A list kept before the light was kept reads as standard video, as do damaged entries: it is only said.
    if (const QJsonValue light = object.value("picture_light"); light.isString())
        task.picture_light = light.toString().left(80).toStdString();
    if (!ReadText(object, "title", task.title, true) ||
        !ReadText(object, "output_name", task.output_name, true) ||
        !ReadText(object, "output_path", task.output_path, false) ||
        !ReadText(object, "failure_reason", task.failure_reason, false) ||
        !ReadText(object, "warning", task.warning, false))
        return false;
    task.has_video = ReadFlag(object, "has_video", true) ? 1 : 0;
    task.has_audio = ReadFlag(object, "has_audio", true) ? 1 : 0;
    task.checked = ReadFlag(object, "checked", true);
    task.needs_preconversion = ReadFlag(object, "needs_preconversion", false) ? 1 : 0;
    if (!ReadSettings(object, task, has_settings)) return false;
    ReadTracks(object.value("tracks").toObject(), task);
    if (!ReadText(object, "log_path", task.log_path, false)) return false;
    if (!ReadText(object, "output_subfolder", task.output_subfolder, false)) return false;
    const QString status = object.value("status").toString();
    // Anything that did not end, a task the run was in the middle of included, waits for the next run. A
    // stopped task stays stopped: its next run writes over the file it left rather than beside it.
    task.status = status == "finished"  ? task_finished
                  : status == "failed"  ? task_failed
                  : status == "stopped" ? task_stopped
                  : status == "skipped" ? task_skipped
                                        : task_not_converted;
    // A waiting row with a file of its own was cut off in the middle of its conversion when the window closed
    // or died: it comes back stopped, so its next run writes over that file as after a Stop.
    const bool own_file =
        !task.output_path.empty() && QFileInfo(QString::fromStdString(task.output_path)).isFile();
    if (task.status == task_not_converted && own_file) task.status = task_stopped;
    if (task.status != task_failed) task.failure_reason.clear();
    if (task.status != task_finished) task.warning.clear();
    task.source_missing = !SourceExists(task.source_path);
    return true;
}

QString FreeSetAsidePath(const QString& path) {
    QString candidate = path + ".damaged";
    for (int number = 2; QFileInfo::exists(candidate); ++number)
        candidate = QString("%1.damaged-%2").arg(path).arg(number);
    return candidate;
}

} // namespace

QString DefaultQueueFilePath() {
    // Earlier versions kept the queue in a folder of its own, named after the window's organisation and
    // application, apart from every other file.
    const QString earlier =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Quillon/Quillon/queue.json";
    return TakeOverOldFile(earlier, ProgramDataFolder() + "/queue.json");
}

QByteArray QueueFileText(const TaskArray& tasks) {
    QJsonArray list;
    for (const TaskRecord& task : tasks)
        list.append(TaskObject(task));
    QJsonObject root;
    root["format"] = format_name;
    root["version"] = format_version;
    root["tasks"] = list;
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

bool ReadQueueFileText(const QByteArray& text, TaskArray& tasks, std::string& error,
                       std::vector<int>* rows_without_settings) {
    tasks.clear();
    if (rows_without_settings != nullptr) rows_without_settings->clear();
    QJsonParseError parse_error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &parse_error);
    if (document.isNull()) {
        error = "not JSON: " + parse_error.errorString().toStdString() + " at byte " +
                std::to_string(parse_error.offset);
        return false;
    }
    const QJsonObject root = document.object();
    if (!document.isObject() || root.value("format").toString() != format_name) {
        error = "not a task list of this program";
        return false;
    }
    if (root.value("version").toInt(-1) != format_version) {
        error = "a task list of another version (" + std::to_string(root.value("version").toInt(-1)) + ")";
        return false;
    }
    if (!root.value("tasks").isArray()) {
        error = "the task list has no tasks array";
        return false;
    }
    const QJsonArray list = root.value("tasks").toArray();
    for (qsizetype i = 0; i < list.size(); ++i) {
        TaskRecord task;
        bool has_settings = false;
        if (!ReadTask(list.at(i), task, has_settings)) {
            tasks.clear();
            if (rows_without_settings != nullptr) rows_without_settings->clear();
            error = "task " + std::to_string(i + 1) + " is damaged";
            return false;
        }
        if (!has_settings && rows_without_settings != nullptr) rows_without_settings->push_back(int(i));
        tasks.push_back(std::move(task));
    }
    return true;
}

std::string SaveQueueFile(const QString& path, const TaskArray& tasks) {
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath()))
        return "cannot make the folder " + info.absolutePath().toStdString();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return "cannot write " + path.toStdString() + ": " + file.errorString().toStdString();
    file.write(QueueFileText(tasks));
    if (!file.commit()) return "cannot write " + path.toStdString() + ": " + file.errorString().toStdString();
    return {};
}

QueueLoad LoadQueueFile(const QString& path) {
    QueueLoad load;
    QFile file(path);
    if (!file.exists()) return load;

    std::string error;
    if (!file.open(QIODevice::ReadOnly))
        error = file.errorString().toStdString();
    else if (file.size() > largest_file_bytes)
        error = "the file is larger than any task list";
    else if (ReadQueueFileText(file.readAll(), load.tasks, error, &load.rows_without_settings))
        return load;
    file.close();

    // Moved out of the way, so that the next save does not overwrite what the user may want to look at.
    const QString aside = FreeSetAsidePath(path);
    if (QFile::rename(path, aside)) {
        load.set_aside_path = aside;
        load.problem = "The saved task list could not be read (" + error + "). It has been set aside as " +
                       aside.toStdString() + " and the list starts empty.";
    } else {
        load.problem = "The saved task list could not be read (" + error +
                       ") nor set aside. The list is not " + "kept until " + path.toStdString() +
                       " is moved away.";
    }
    return load;
}
