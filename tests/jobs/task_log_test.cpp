// The log of a task: bounded, written with its command, pruned by count.
#include "jobs/reports/task_log.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// Reads the whole file into a string. A file that cannot be opened yields an empty string, so the
// checks fail instead of crashing.
std::string ReadText(const std::string& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

TEST(TaskLog, HugeOutputKeepsItsStartAndItsEnd) {
    // The size bound checked below allows 100 bytes of the start, 200 of the end, and 64 more for
    // the note on how many bytes were left out.
    BoundedLogText log(100, 200);
    log.Append("FIRST LINE\n");
    for (int i = 0; i < 10000; ++i)
        log.Append("a line in the middle of a very long output\n");
    log.Append("Conversion failed: the last word\n");
    const std::string text = log.Text();
    EXPECT_LE(text.size(), 100u + 200u + 64u);
    // An rfind from position 0 can only match at the very start, so this is a starts-with check.
    EXPECT_EQ(text.rfind("FIRST LINE\n", 0), 0u);
    EXPECT_NE(text.find("bytes left out"), std::string::npos);
    EXPECT_TRUE(text.ends_with("Conversion failed: the last word\n"));

    // Output within both bounds comes back unchanged, with no note added.
    BoundedLogText small(100, 200);
    small.Append("short\n");
    EXPECT_EQ(small.Text(), "short\n");
}

TEST(TaskLog, TheLogHoldsTheCommandTheResultAndTheOutput) {
    TempFolder folder;
    TaskLogEntry entry;
    // A path with "..", a quote, a space and "$(...)" checks that the log's name is derived safely
    // whatever the source is called.
    entry.source_path = "/videos/../my clip's $(rm -rf).avi";
    entry.command = {"/usr/bin/quillon-engine", "-i", "/videos/my clip's.avi", "-vcodec", "libx264", "out.mp4"};
    entry.outcome = "Failed: Not a video file Quillon can read";
    entry.diagnostics = "my clip.avi: Error while parsing header\n";
    entry.picture_light = "HDR (HLG)"; // converted to standard light: the log says what it was
    std::string error;
    const std::string path = WriteTaskLog(QString::fromStdString(folder.Path()), entry, error);
    ASSERT_FALSE(path.empty()) << error;
    // The name comes from the source's, made safe: it stays in the folder, whatever the source is called.
    EXPECT_EQ(std::filesystem::path(path).parent_path(), folder.Path());
    EXPECT_EQ(std::filesystem::path(path).filename().string().find_first_of(" '$()/"), std::string::npos);
    const std::string text = ReadText(path);
    // The command is written shell-quoted. Plain words stay bare, and a word with a space or quote
    // is wrapped in single quotes, each inner quote written as '\''.
    EXPECT_NE(text.find("Command: /usr/bin/quillon-engine -i '/videos/my clip'\\''s.avi' -vcodec libx264 out.mp4"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("Result: Failed: Not a video file Quillon can read"), std::string::npos);
    EXPECT_NE(text.find("Error while parsing header"), std::string::npos);
    EXPECT_NE(text.find("\nPicture: HDR (HLG)\n"), std::string::npos) << text;
}

TEST(TaskLog, OldLogsArePrunedByCount) {
    TempFolder folder;
    const QString logs = QString::fromStdString(folder.Path());
    // A file that does not match *.log is never counted or removed.
    folder.Touch("notes.txt", "the user's own"); // not a log: never removed
    for (int i = 0; i < 6; ++i) {
        std::string error;
        TaskLogEntry entry;
        entry.source_path = "clip" + std::to_string(i) + ".avi";
        ASSERT_FALSE(WriteTaskLog(logs, entry, error).empty()) << error;
    }
    // Six fresh logs all lie within the age bound of 30, so only the count of 4 removes two of
    // them.
    PruneTaskLogs(logs, 4, 30);
    EXPECT_EQ(QDir(logs).entryList({"*.log"}, QDir::Files).size(), 4);
    EXPECT_TRUE(QFile::exists(logs + "/notes.txt"));
    PruneTaskLogs(logs, 100, -1); // older than tomorrow: all of them
    EXPECT_EQ(QDir(logs).entryList({"*.log"}, QDir::Files).size(), 0);
}

} // namespace
