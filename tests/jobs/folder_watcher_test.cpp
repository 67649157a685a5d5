// Watched folders: a file still being written is taken once, whole, and never again after a restart.
#include "jobs/watch/folder_watcher.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct Handed {
    FileStamp stamp;
    int folder_index = 0;
    qint64 at_ms = 0;
};

// Collects what `watcher` hands over, with the time it came.
class HandedFiles {
  public:
    explicit HandedFiles(FolderWatcher& watcher) {
        m_clock.start();
        QObject::connect(&watcher, &FolderWatcher::VideoSettled, [this](const FileStamp& stamp, int index) {
            m_files.push_back({stamp, index, m_clock.elapsed()});
        });
    }
    const std::vector<Handed>& Files() const { return m_files; }
    qint64 Now() const { return m_clock.elapsed(); }

  private:
    QElapsedTimer m_clock;
    std::vector<Handed> m_files;
};

void Append(const std::string& path, size_t bytes) {
    std::ofstream(path, std::ios::app | std::ios::binary) << std::string(bytes, 'x');
}

} // namespace

TEST(FolderWatcher,
     AFileCopiedInSlowlyIsHandedOverOnceAfterItStopsGrowingAndOnlyVideosOutsideTheOutputFolder) {
    TempFolder folder;
    TempFolder home;
    std::filesystem::create_directories(folder / "out");
    WatchedFilesRecord record(QString::fromStdString(home / "watched-files"));
    FolderWatcher watcher(record);
    watcher.SetSettleMs(1000);
    watcher.SetIgnoredFolder(folder / "out");
    HandedFiles handed(watcher);
    watcher.SetFolders({{folder.Path(), "Phone - H.264 480p"}});

    // Written a piece at a time for about 2.4 s, the way a slow copy or a download does.
    const std::string slow = folder / "slow.mp4";
    qint64 last_write_ms = 0;
    for (int piece = 0; piece < 8; ++piece) {
        Append(slow, 4096);
        last_write_ms = handed.Now();
        QTest::qWait(300);
    }
    folder.Touch("notes.txt", "not a video");
    Append(folder / "out/slow.mp4", 100); // what the program itself writes
    std::filesystem::create_directories(folder / "later/deeper");
    Append(folder / "later/deeper/late.MKV", 100); // in a folder made after watching began

    ASSERT_TRUE(QTest::qWaitFor([&] { return handed.Files().size() >= 2; }, 10000));
    QTest::qWait(1500); // anything handed twice would come now
    ASSERT_EQ(handed.Files().size(), 2u);
    // Both may settle at the same look, in either order.
    const bool slow_first = handed.Files()[0].stamp.path == slow;
    const Handed& whole = handed.Files()[slow_first ? 0 : 1];
    EXPECT_EQ(whole.stamp.path, slow);
    EXPECT_EQ(whole.stamp.size, 8u * 4096);
    EXPECT_GE(whole.at_ms, last_write_ms + 900);
    EXPECT_EQ(whole.folder_index, 0);
    EXPECT_EQ(handed.Files()[slow_first ? 1 : 0].stamp.path, folder / "later/deeper/late.MKV");
    EXPECT_EQ(watcher.PendingCount(), 0u);
}

TEST(FolderWatcher, FilesTakenBeforeAreNotHandedOverAgainAfterARestartButAReplacedFileIs) {
    TempFolder folder;
    TempFolder home;
    const QString record_path = QString::fromStdString(home / "data/quillon/watched-files");
    const std::string odd = folder / "tab\there\nnew line.mp4"; // a name no line of the record may break on
    const std::string plain = folder / "plain.avi";
    Append(odd, 10);
    Append(plain, 10);
    {
        WatchedFilesRecord record(record_path);
        FolderWatcher watcher(record);
        watcher.SetSettleMs(200);
        HandedFiles handed(watcher);
        watcher.SetFolders({{folder.Path(), ""}});
        ASSERT_TRUE(QTest::qWaitFor([&] { return handed.Files().size() == 2; }, 5000));
        for (const Handed& file : handed.Files()) {
            std::string error;
            ASSERT_TRUE(record.Add(file.stamp, error)) << error;
        }
    }

    WatchedFilesRecord record(record_path);
    FolderWatcher watcher(record);
    watcher.SetSettleMs(200);
    HandedFiles handed(watcher);
    watcher.SetFolders({{folder.Path(), ""}});
    QTest::qWait(1200);
    EXPECT_TRUE(handed.Files().empty());

    // Another file comes under the same name: it is a new video.
    std::filesystem::remove(plain);
    Append(plain, 20);
    ASSERT_TRUE(QTest::qWaitFor([&] { return handed.Files().size() == 1; }, 5000));
    EXPECT_EQ(handed.Files()[0].stamp.path, plain);
    EXPECT_EQ(handed.Files()[0].stamp.size, 20u);
}

// A file is known by what it is: renamed while it converts, or moved to a sub-folder between two starts, it
// is not taken again; rewritten, it is a new version. A line of an older record (no device and inode) still
// holds its file.
TEST(FolderWatcher, ARenamedFileIsTheSameFileDuringItsConversionAndAfterARestart) {
    TempFolder folder;
    TempFolder home;
    const QString record_path = QString::fromStdString(home / "watched-files");
    Append(folder / "first.avi", 10);
    {
        WatchedFilesRecord record(record_path);
        FolderWatcher watcher(record);
        watcher.SetSettleMs(200);
        HandedFiles handed(watcher);
        watcher.SetFolders({{folder.Path(), ""}});
        ASSERT_TRUE(QTest::qWaitFor([&] { return handed.Files().size() == 1; }, 5000));
        std::filesystem::rename(folder / "first.avi", folder / "second.avi"); // before the record has it
        QTest::qWait(1200);
        EXPECT_EQ(handed.Files().size(), 1u);
        std::string error;
        ASSERT_TRUE(record.Add(handed.Files()[0].stamp, error)) << error; // its conversion ended
    }
    std::filesystem::create_directory(folder / "sub");
    const std::string moved = folder / "sub/third.avi";
    std::filesystem::rename(folder / "second.avi", moved);

    WatchedFilesRecord record(record_path);
    FolderWatcher watcher(record);
    watcher.SetSettleMs(200);
    HandedFiles handed(watcher);
    watcher.SetFolders({{folder.Path(), ""}});
    QTest::qWait(1200);
    EXPECT_TRUE(handed.Files().empty());

    // Rewritten the way editors save: a new file put in its place.
    Append(moved + ".new", 15);
    std::filesystem::rename(moved + ".new", moved);
    ASSERT_TRUE(QTest::qWaitFor([&] { return handed.Files().size() == 1; }, 5000));
    EXPECT_EQ(handed.Files()[0].stamp.path, moved);

    FileStamp older;
    ASSERT_TRUE(StampOf(folder.Touch("older.avi", "x"), older));
    std::ofstream(home / "older-record")
        << older.size << '\t' << older.modified_ns << '\t'
        << QByteArray::fromStdString(older.path).toPercentEncoding("/").toStdString() << '\n';
    EXPECT_TRUE(WatchedFilesRecord(QString::fromStdString(home / "older-record")).Holds(older));
}

TEST(WatchedFilesRecord, ARecordWithManyLinesDropsTheFilesThatAreGoneWhenItIsRead) {
    TempFolder folder;
    const QString path = QString::fromStdString(folder / "watched-files");
    FileStamp kept;
    {
        WatchedFilesRecord record(path);
        std::string error;
        ASSERT_TRUE(StampOf(folder.Touch("kept.mp4", "x"), kept));
        ASSERT_TRUE(record.Add(kept, error)) << error;
        for (int i = 0; i < 5; ++i)
            ASSERT_TRUE(record.Add({folder / ("gone" + std::to_string(i) + ".mp4"), 1, 1}, error)) << error;
    }
    WatchedFilesRecord pruned(path, 3);
    EXPECT_TRUE(pruned.Holds(kept));
    WatchedFilesRecord again(path, 3);
    EXPECT_TRUE(again.Holds(kept));
    EXPECT_FALSE(again.Holds({folder / "gone0.mp4", 1, 1}));
}
