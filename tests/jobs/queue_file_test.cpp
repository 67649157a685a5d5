// The kept task list: what comes back at the next start, and what happens to a file that is not a list.
#include "jobs/run/progress_display.h"
#include "jobs/task/queue_file.h"
#include "jobs/task/task_cells.h"
#include "jobs/watch/watched_files_record.h"
#include "profiles/profile_attributes.h"
#include "jobs/temp_folder.h"

#include <gtest/gtest.h>

#include <QFile>

#include <filesystem>

namespace {

// Builds a row with a fixed range of 1.5 to 9.25 seconds in a 12-second source, a title from the
// file's stem and an output name of title plus "_1". For example, ".../finished clip.avi" gives
// the title "finished clip" and the output name "finished clip_1". The round-trip loop checks
// these fixed numbers directly rather than against the saved rows.
TaskRecord Task(const std::string& source, int status) {
    TaskRecord task;
    task.source_path = source;
    task.begin_seconds = 1.5;
    task.end_seconds = 9.25;
    task.duration_seconds = 12;
    task.title = std::filesystem::path(source).stem().string();
    task.output_name = task.title + "_1";
    task.status = status;
    return task;
}

// A file that cannot be opened reads as an empty string, so callers compare only against non-empty
// contents, where the two cases cannot be confused.
std::string ReadAll(const std::string& path) {
    QFile file(QString::fromStdString(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

// Six rows cover every ended state: a row a run was in the middle of, a finished row whose source
// has since gone, and a cut-off row with a partial output file. The test saves them, loads them
// back and checks the status and progress text each row is given at the next start.
TEST(QueueFile, RowsComeBackWithTheirRangesNamesAndEndedStatesAndTheOneInTheMiddleWaiting) {
    TempFolder folder;
    TaskArray saved;
    saved.push_back(Task(folder.Touch("finished clip.avi"), task_finished));
    saved[0].output_path = "/out/finished clip_1.mp4";
    saved[0].warning = "the sound is shorter than the source";
    saved.push_back(Task(folder.Touch("failed.wmv"), task_failed));
    saved[1].failure_reason = "Could not open codecs";
    saved[1].log_path = "/cache/quillon/logs/one.log";
    saved[1].checked = false;
    saved[1].frame_rate = 29.97; // the least trim range is a frame of it
    saved[1].picture_width = 1080; // {size} fits it into a device's box
    saved[1].picture_height = 1920;
    saved[1].picture_light = "HDR (PQ, 1000 nits)"; // said again in its tooltip after a restart
    saved.push_back(Task(folder.Touch("stopped.rm"), task_stopped));
    saved[2].needs_preconversion = 1;
    saved[2].has_audio = 0;
    // The row a run was in the middle of when the machine went off.
    saved.push_back(Task(folder.Touch("half done.mpg"), task_not_converted));
    saved[3].done_seconds = 4;
    saved[3].output_kb = 300;
    saved[3].speed = 2.5;
    // The path is built but never touched, so the file does not exist at load time; the row keeps
    // its finished status and only source_missing changes.
    saved.push_back(Task(folder / "gone since.flv", task_finished));
    // The row a window that was closed or killed cut off, with the part of its file it had written.
    saved.push_back(Task(folder.Touch("cut off.avi"), task_not_converted));
    saved[5].output_path = folder.Touch("cut off.mp4", "partial");

    // No call here creates data/Quillon, yet the save is expected to succeed, so SaveQueueFile
    // must make the missing folders itself.
    const std::string path = folder / "data/Quillon/queue.json";
    ASSERT_EQ(SaveQueueFile(QString::fromStdString(path), saved), "");
    const QueueLoad load = LoadQueueFile(QString::fromStdString(path));
    EXPECT_EQ(load.problem, "");
    ASSERT_EQ(load.tasks.size(), saved.size());

    // For each saved row: the status it must have after loading, the text of its progress cell,
    // and whether its source is flagged missing.
    struct Expected {
        int status;
        const char* progress_text;
        bool missing;
    };
    // The waiting row without output stays not converted with a blank cell. The cut-off row, which
    // had written part of its output, comes back as stopped. A finished row's text carries its
    // warning when it has one.
    const Expected expected[] = {{task_finished, "Finished with a warning: the sound is shorter than the source", false},
                                 {task_failed, "Failed", false},
                                 {task_stopped, "Stopped", false},
                                 {task_not_converted, "", false},
                                 {task_finished, "Finished", true},
                                 {task_stopped, "Stopped", false}};
    for (size_t i = 0; i < saved.size(); ++i) {
        SCOPED_TRACE(saved[i].source_path);
        const TaskRecord& back = load.tasks[i];
        EXPECT_EQ(back.source_path, saved[i].source_path);
        EXPECT_EQ(back.begin_seconds, 1.5);
        EXPECT_EQ(back.end_seconds, 9.25);
        EXPECT_EQ(back.duration_seconds, 12);
        EXPECT_EQ(back.title, saved[i].title);
        EXPECT_EQ(back.output_name, saved[i].output_name);
        EXPECT_EQ(back.output_path, saved[i].output_path);
        EXPECT_EQ(back.checked, saved[i].checked);
        EXPECT_EQ(back.needs_preconversion, saved[i].needs_preconversion);
        EXPECT_EQ(back.has_audio, saved[i].has_audio);
        EXPECT_EQ(back.status, expected[i].status);
        EXPECT_EQ(back.source_missing, expected[i].missing);
        EXPECT_EQ(ProgressCellOf(back).text, expected[i].progress_text);
        // Every row comes back with zero progress, including the one saved with 4 seconds done and
        // 300 KB written: a run's counters are not carried over to the next start.
        EXPECT_EQ(back.done_seconds, 0);
        EXPECT_EQ(back.output_kb, 0);
    }
    EXPECT_EQ(load.tasks[1].failure_reason, "Could not open codecs");
    EXPECT_EQ(load.tasks[1].log_path, "/cache/quillon/logs/one.log");
    EXPECT_DOUBLE_EQ(load.tasks[1].frame_rate, 29.97);
    EXPECT_EQ(load.tasks[0].frame_rate, 0); // not probed: unknown, as in a list kept before rates were
    EXPECT_EQ(load.tasks[1].picture_width, 1080);
    EXPECT_EQ(load.tasks[1].picture_height, 1920);
    EXPECT_EQ(load.tasks[0].picture_width, 0);
    EXPECT_EQ(load.tasks[1].picture_light, "HDR (PQ, 1000 nits)");
    EXPECT_EQ(load.tasks[0].picture_light, "");

    // A row whose source is gone and that is still to be converted says so instead of staying blank.
    TaskArray waiting = {Task(folder / "never there.avi", task_not_converted)};
    ASSERT_EQ(SaveQueueFile(QString::fromStdString(path), waiting), "");
    const QueueLoad gone = LoadQueueFile(QString::fromStdString(path));
    ASSERT_EQ(gone.tasks.size(), 1u);
    EXPECT_EQ(ProgressCellOf(gone.tasks[0]).text, "Source missing");

    // An empty list is a list too.
    ASSERT_EQ(SaveQueueFile(QString::fromStdString(path), {}), "");
    const QueueLoad empty = LoadQueueFile(QString::fromStdString(path));
    EXPECT_EQ(empty.problem, "");
    EXPECT_TRUE(empty.tasks.empty());
}

// ReadQueueFileText takes the raw bytes, fills the task list and sets an error text, returning
// false on any text it does not accept.
TEST(QueueFile, TextsThatAreNotAListOfThisProgramAreRefused) {
    const std::string task =
        R"({"source":"/v/a.avi","begin_seconds":0,"end_seconds":5,"duration_seconds":5,"title":"a","output_name":"a"})";
    // Wraps a tasks value in the header with the format name and a version; version 1 is the one
    // accepted, so raising it alone makes a case.
    auto list = [](const std::string& tasks, int version = 1) {
        return R"({"format":"quillon-queue","version":)" + std::to_string(version) + R"(,"tasks":)" + tasks +
               "}";
    };
    TaskArray tasks;
    std::string error;
    // The unchanged text is accepted first, so each case below is refused because of its one
    // change only.
    ASSERT_TRUE(ReadQueueFileText(QByteArray::fromStdString(list("[" + task + "]")), tasks, error)) << error;
    ASSERT_EQ(tasks.size(), 1u);

    struct Case {
        const char* name;
        std::string text;
    };
    const Case cases[] = {
        {"empty file", ""},
        {"cut off", list("[" + task + "]").substr(0, 60)},
        {"binary", std::string("\x00\xff\x10{", 4)},
        {"an array", "[]"},
        {"another program's JSON", R"({"tasks":[]})"},
        {"a later version", list("[]", 2)},
        {"tasks not an array", list("{}")},
        {"a task that is a number", list("[" + task + ",7]")},
        {"a task without a source",
         list(R"([{"begin_seconds":0,"end_seconds":1,"duration_seconds":1,"title":"a","output_name":"a"}])")},
        {"a range as text",
         list(
             R"([{"source":"/a","begin_seconds":"0","end_seconds":1,"duration_seconds":1,"title":"a","output_name":"a"}])")},
        {"a negative begin",
         list(
             R"([{"source":"/a","begin_seconds":-1,"end_seconds":1,"duration_seconds":1,"title":"a","output_name":"a"}])")},
        {"a begin after its end",
         list(
             R"([{"source":"/a","begin_seconds":3,"end_seconds":1,"duration_seconds":4,"title":"a","output_name":"a"}])")},
        {"a huge number",
         list(
             R"([{"source":"/a","begin_seconds":0,"end_seconds":1e999,"duration_seconds":1,"title":"a","output_name":"a"}])")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting with one stale record shows that a refused text empties the list instead of
        // leaving the old rows in it.
        tasks = {TaskRecord{}};
        error.clear();
        EXPECT_FALSE(ReadQueueFileText(QByteArray::fromStdString(c.text), tasks, error));
        EXPECT_TRUE(tasks.empty());
        EXPECT_FALSE(error.empty());
    }
}

// LoadQueueFile renames a damaged file out of the way and keeps saving to the usual path, so
// damaged contents are neither read again nor overwritten.
TEST(QueueFile, ADamagedFileIsSetAsideNeverReadAgainNorOverwritten) {
    TempFolder folder;
    const QString path = QString::fromStdString(folder / "queue.json");

    // A missing file is no problem: there are no tasks, no message, and saving goes on.
    const QueueLoad none = LoadQueueFile(path);
    EXPECT_TRUE(none.tasks.empty());
    EXPECT_EQ(none.problem, "");
    EXPECT_TRUE(none.KeepSaving());

    folder.Touch("queue.json", "{\"format\":\"quillon-queue\",\"vers");
    const QueueLoad first = LoadQueueFile(path);
    EXPECT_TRUE(first.tasks.empty());
    // The damaged file is renamed to queue.json.damaged and the message names that path. The
    // original name is then free for the next save.
    EXPECT_EQ(first.set_aside_path.toStdString(), folder / "queue.json.damaged");
    EXPECT_NE(first.problem.find("set aside as " + folder / "queue.json.damaged"), std::string::npos)
        << first.problem;
    EXPECT_TRUE(first.KeepSaving());
    EXPECT_FALSE(std::filesystem::exists(folder / "queue.json"));
    EXPECT_EQ(ReadAll(folder / "queue.json.damaged"), "{\"format\":\"quillon-queue\",\"vers");

    // A second damaged file does not take the first one's place.
    folder.Touch("queue.json", "garbage");
    const QueueLoad second = LoadQueueFile(path);
    // The next free suffix, "-2", is used, so the first set-aside copy keeps its contents.
    EXPECT_EQ(second.set_aside_path.toStdString(), folder / "queue.json.damaged-2");
    EXPECT_EQ(ReadAll(folder / "queue.json.damaged"), "{\"format\":\"quillon-queue\",\"vers");
    EXPECT_EQ(ReadAll(folder / "queue.json.damaged-2"), "garbage");

    // Something that cannot be read as a file at all (a folder in its place) is not moved over either.
    std::filesystem::create_directory(folder / "queue.json");
    // A folder where the file should be gives no tasks and a non-empty problem.
    const QueueLoad folder_in_place = LoadQueueFile(path);
    EXPECT_TRUE(folder_in_place.tasks.empty());
    EXPECT_FALSE(folder_in_place.problem.empty());
}

// The save path lies under a regular file, so no folder can be made there; the error text must
// name the offending path.
TEST(QueueFile, SavingWhereNoFileCanBeWrittenSaysWhy) {
    TempFolder folder;
    folder.Touch("plain file");
    const std::string error = SaveQueueFile(QString::fromStdString(folder / "plain file/queue.json"), {});
    EXPECT_NE(error.find("plain file"), std::string::npos) << error;
}

} // namespace

namespace {

// Builds settings shaped like a shipped profile; the audio codec follows the format, libfaac for
// "mp4" and wmav2 otherwise.
OutputSettings ProfileLike(const char* vcodec, int width, int height, const char* format) {
    OutputSettings settings;
    settings.vcodec = vcodec;
    settings.width = width;
    settings.height = height;
    settings.frame_rate = 29.97;
    settings.video_bitrate = 1000;
    settings.aspect = "keep";
    settings.acodec = std::string(format) == "mp4" ? "libfaac" : "wmav2";
    settings.audio_bitrate = 128;
    settings.channels = 2;
    settings.sample_rate = 44100;
    settings.level = 21;
    settings.coder = 0;
    settings.max_rate = 2000;
    settings.buffer_size = 2000;
    settings.gop_size = 150;
    settings.format = format;
    return settings;
}

} // namespace

TEST(QueueFile, EachRowKeepsItsOwnSettingsAndAnOlderListLeavesThemToTheWindow) {
    TempFolder folder;
    TaskArray saved;
    saved.push_back(Task(folder.Touch("phone.avi"), task_not_converted));
    saved[0].profile_name = "Zune HD - H.264 480x272";
    saved[0].settings = ProfileLike("libx264", 480, 272, "mp4");
    saved.push_back(Task(folder.Touch("tv.avi"), task_failed));
    saved[1].settings = ProfileLike("wmv2", 320, 240, "wmv");
    saved[1].settings.volume = 384;
    saved[1].settings.aspect = "16:9";

    const std::string path = folder / "queue.json";
    ASSERT_EQ(SaveQueueFile(QString::fromStdString(path), saved), "");
    const QueueLoad load = LoadQueueFile(QString::fromStdString(path));
    ASSERT_EQ(load.problem, "");
    ASSERT_EQ(load.tasks.size(), 2u);
    // Both saved rows carry settings, so none is reported as needing the window's settings.
    EXPECT_TRUE(load.rows_without_settings.empty());
    for (size_t i = 0; i < saved.size(); ++i) {
        EXPECT_EQ(load.tasks[i].profile_name, saved[i].profile_name);
        // Settings are compared through their attribute texts, which covers every attribute at
        // once.
        EXPECT_EQ(ProfileAttributesOf(load.tasks[i].settings), ProfileAttributesOf(saved[i].settings));
        EXPECT_EQ(TaskCellText(load.tasks[i], 3), TaskCellText(saved[i], 3));
    }
    EXPECT_EQ(load.tasks[0].settings.level, 21);
    EXPECT_EQ(load.tasks[1].settings.volume, 384);
    // Row 1 has no profile name, and its fifth cell is expected to read "Custom".
    EXPECT_EQ(TaskCellText(load.tasks[1], 5), "Custom");

    // A list written before rows had settings of their own: every row is kept, and the reader says which rows
    // need the window's settings. Settings that are not attribute texts make the list damaged, as any field.
    const QByteArray older = R"({"format": "quillon-queue", "version": 1, "tasks": [
        {"source": "/v/a.avi", "begin_seconds": 0, "end_seconds": 5, "duration_seconds": 5, "title": "a",
         "output_name": "a"},
        {"source": "/v/b.avi", "begin_seconds": 0, "end_seconds": 5, "duration_seconds": 5, "title": "b",
         "output_name": "b", "profile": "", "settings": {"vcodec": "WMV", "format": "wmv"}}]})";
    TaskArray tasks;
    std::string error;
    std::vector<int> without;
    // The optional fourth argument receives the indexes of rows written without settings; only the
    // first row in the older text lacks the "settings" object.
    ASSERT_TRUE(ReadQueueFileText(older, tasks, error, &without)) << error;
    ASSERT_EQ(tasks.size(), 2u);
    EXPECT_EQ(without, std::vector<int>{0});
    // The attribute text "WMV" is read as the codec wmv2, and the format "wmv" appears as the
    // extension in the output-name cell, "b.wmv".
    EXPECT_EQ(tasks[1].settings.vcodec, "wmv2");
    EXPECT_EQ(TaskCellText(tasks[1], 3), "b.wmv");

    QByteArray damaged = older;
    damaged.replace(R"("vcodec": "WMV")", R"("vcodec": 7)");
    EXPECT_FALSE(ReadQueueFileText(damaged, tasks, error, &without));
    // A wrong type inside one row's settings refuses the whole list; the message counts rows from
    // 1, so the second row is "task 2".
    EXPECT_EQ(error, "task 2 is damaged");
}

TEST(QueueFile, TheQueueOfAnEarlierVersionMovesIntoTheOneDataFolder) {
    TempFolder folder;
    // Saves XDG_DATA_HOME and points it at the temporary folder, so DefaultQueueFilePath resolves
    // inside it. All checks below are EXPECTs, so the restore at the end is always reached.
    const QByteArray data_home = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString(folder.Path()));
    std::filesystem::create_directories(folder / "Quillon/Quillon");
    folder.Touch("Quillon/Quillon/queue.json", "kept tasks");

    // Finding the new path moves the old Quillon/Quillon/queue.json into quillon/ and removes the
    // emptied old folder.
    const std::string path = DefaultQueueFilePath().toStdString();
    EXPECT_EQ(path, folder / "quillon/queue.json");
    EXPECT_EQ(std::filesystem::path(path).parent_path(),
              std::filesystem::path(WatchedFilesRecord::DefaultPath().toStdString()).parent_path());
    EXPECT_EQ(ReadAll(path), "kept tasks");
    EXPECT_FALSE(std::filesystem::exists(folder / "Quillon"));

    // Once the queue is in its place an older file that turns up again is left alone, never read over it.
    std::filesystem::create_directories(folder / "Quillon/Quillon");
    folder.Touch("Quillon/Quillon/queue.json", "older");
    // With the queue already in place, a reappearing old file is left untouched and the kept queue
    // is not replaced.
    EXPECT_EQ(DefaultQueueFilePath().toStdString(), path);
    EXPECT_EQ(ReadAll(path), "kept tasks");
    EXPECT_EQ(ReadAll(folder / "Quillon/Quillon/queue.json"), "older");
    qputenv("XDG_DATA_HOME", data_home);
}
