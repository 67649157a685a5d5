// The video-edit control with the real engine program, the compressor choice and the intermediate files.
#include "jobs/preconversion/intermediate_files.h"
#include "jobs/preconversion/preconversion.h"
#include "jobs/preconversion/video_edit.h"
#include "small_clip.h"
#include "temp_folder.h"
#include "tools/decoded_clip.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Expected rules: a DivX entry wins over XviD in any order, the later of two DivX entries is
// taken, then XviD; for sound MP3 wins over PCM; names match case-sensitively; -1 means no entry
// fits, and any -1 turns Avi() false, the MPEG road.
TEST(ChooseCompressors, PrefersDivXThenXviDAndMp3ThenPcm) {
    struct Case {
        const char* name;
        std::vector<std::string> video, audio;
        int video_choice, audio_choice;
        bool avi;
    };
    const Case cases[] = {
        {"DivX wins over a later XviD", {"DivX Pro 5", "Cinepak", "XviD MPEG-4 Codec"}, {"PCM"}, 0, 0, true},
        {"the later of two DivX entries", {"DivX 4", "DivX 5", "XviD"}, {"MPEG Layer-3"}, 1, 0, true},
        {"XviD without DivX", {"Cinepak", "XviD MPEG-4 Codec"}, {"PCM", "MPEG Layer-3 (LAME)"}, 1, 1, true},
        {"MP3 wins over a later PCM", {"XviD"}, {"MPEG Layer-3", "GSM", "PCM 16-bit"}, 0, 0, true},
        {"names compare case-sensitively", {"divx", "XVID"}, {"mpeg layer-3", "pcm"}, -1, -1, false},
        {"no video entry: MPEG", {"Cinepak"}, {"PCM"}, -1, 0, false},
        {"no audio entry: MPEG", {"DivX"}, {"GSM 6.10"}, 0, -1, false},
        {"empty lists: MPEG", {}, {}, -1, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CompressorChoice choice = ChooseCompressors(c.video, c.audio);
        EXPECT_EQ(choice.video, c.video_choice);
        EXPECT_EQ(choice.audio, c.audio_choice);
        EXPECT_EQ(choice.Avi(), c.avi);
    }
}

TEST(CVideoEdit, ListsOnlyCompressorsTheLibrariesHave) {
    CVideoEdit edit;
    // This build's libraries have every encoder the lists can name, so the AVI road is the one taken.
    EXPECT_EQ(NamesOf(edit.VideoCompressors()),
              (std::vector<std::string>{"XviD MPEG-4 Codec", "MPEG-4 Part 2 Video"}));
    EXPECT_EQ(NamesOf(edit.AudioCompressors()),
              (std::vector<std::string>{"MPEG Layer-3 (LAME)", "PCM 16-bit"}));
    EXPECT_TRUE(ChooseCompressors(NamesOf(edit.VideoCompressors()), NamesOf(edit.AudioCompressors())).Avi());
    // An index past either end gives an empty name.
    EXPECT_EQ(edit.VideoCompressors().Item(2), "");
    EXPECT_EQ(edit.AudioCompressors().Item(-1), "");
}

struct VideoEditTest : ::testing::Test {
    TempFolder folder;
    CVideoEdit edit;
    // The spies connect when the fixture is built and count each signal of edit through the whole
    // test; looping tests clear them per case.
    QSignalSpy progress{&edit, &CVideoEdit::Progress};
    QSignalSpy complete{&edit, &CVideoEdit::Complete};
    QSignalSpy failed{&edit, &CVideoEdit::Failed};

    std::string RealMediaClip(const std::string& name, double seconds, int width = 160, int height = 120) {
        const std::string path = folder / name;
        EXPECT_TRUE(MakeRealMediaClip(path, seconds, width, height));
        return path;
    }

    // Waits for the control's end; true when it completed.
    bool WaitForEnd() {
        // Runs the event loop up to 120 s; only exactly one Complete and no Failed counts as
        // completed.
        EXPECT_TRUE(QTest::qWaitFor([&] { return complete.count() + failed.count() > 0; }, 120000));
        return complete.count() == 1 && failed.count() == 0;
    }

    void ChooseAvi() {
        const CompressorChoice choice =
            ChooseCompressors(NamesOf(edit.VideoCompressors()), NamesOf(edit.AudioCompressors()));
        edit.SetOutputKind(CVideoEdit::output_avi);
        edit.SetFrameRate(25.0f);
        edit.SetUseVideoCompressor(true);
        // The chosen indexes are passed on unchanged, so a -1 from ChooseCompressors arrives as
        // -1.
        edit.SetVideoCompressor(short(choice.video));
        edit.SetUseAudioCompressor(true);
        edit.SetAudioCompressor(short(choice.audio));
    }
};

TEST_F(VideoEditTest, WritesOnlyTheRangeAtTheOutputSize) {
    struct Case {
        const char* name;
        int kind;
        float frame_rate;
        const char* file;
        AVCodecID video_codec, audio_codec;
        AVRational rate;
    };
    // The AVI case expects MPEG-4 and MP3 at 25/1; the MPEG case, given 23.976, expects MPEG-2
    // video and MP2 at 24000/1001.
    const Case cases[] = {
        {"AVI", CVideoEdit::output_avi, 25.0f, "range.avi", AV_CODEC_ID_MPEG4, AV_CODEC_ID_MP3, {25, 1}},
        {"MPEG",
         CVideoEdit::output_mpeg,
         23.976f,
         "range.mpg",
         AV_CODEC_ID_MPEG2VIDEO,
         AV_CODEC_ID_MP2,
         {24000, 1001}},
    };
    const std::string source = RealMediaClip("clip.rm", 4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        progress.clear();
        complete.clear();
        failed.clear();
        // Compressors come from ChooseAvi; kind and frame rate are then set again for the case.
        ChooseAvi();
        edit.SetOutputKind(c.kind);
        edit.SetFrameRate(c.frame_rate);
        edit.SetOutputWidth(96);
        edit.SetOutputHeight(72);
        edit.Reset();
        ASSERT_TRUE(edit.OpenSource(source, 1.0, 3.0, 0));
        ASSERT_TRUE(edit.SetRange(source, 1.0, 3.0));
        const QThread* delivered_on = nullptr;
        // Records the thread Complete reaches; the test expects the test's own thread.
        const auto connection =
            QObject::connect(&edit, &CVideoEdit::Complete, [&] { delivered_on = QThread::currentThread(); });
        ASSERT_TRUE(edit.StartWriting(folder / c.file));
        ASSERT_TRUE(WaitForEnd()) << edit.FailureText();
        // Disconnected before delivered_on, captured by reference, goes out of scope with the
        // case.
        QObject::disconnect(connection);
        EXPECT_EQ(delivered_on, QThread::currentThread());
        EXPECT_FALSE(edit.Writing());

        // The last report covers the whole range, against the range's length.
        ASSERT_GE(progress.count(), 1);
        // The second argument is the range's length, 3.0 - 1.0 = 2.0 exactly; the first is how far
        // writing got.
        EXPECT_DOUBLE_EQ(progress.last().at(1).toDouble(), 2.0);
        EXPECT_NEAR(progress.last().at(0).toDouble(), 2.0, 0.1);

        std::string error;
        const std::optional<DecodedClip> clip = decode_clip(folder / c.file, &error);
        ASSERT_TRUE(clip) << error;
        ASSERT_TRUE(clip->video);
        ASSERT_TRUE(clip->audio);
        EXPECT_EQ(clip->video->codec, c.video_codec);
        EXPECT_EQ(clip->audio->codec, c.audio_codec);
        EXPECT_EQ(clip->video->width, 96);
        EXPECT_EQ(clip->video->height, 72);
        EXPECT_EQ(av_cmp_q(clip->video->avg_frame_rate, c.rate), 0)
            << clip->video->avg_frame_rate.num << "/" << clip->video->avg_frame_rate.den;
        // 50 pictures for AVI and about 47.95 for MPEG, within 1.5.
        const double frames = 2.0 * av_q2d(c.rate);
        EXPECT_NEAR(double(clip->video->indexes.size()), frames, 1.5);
        // The source's picture at 1.0 s opens the range, and every picture follows the last by one frame.
        ASSERT_FALSE(clip->video->indexes.empty());
        // The test expects index 25 for the source's picture at 1.0 s.
        EXPECT_EQ(clip->video->indexes.front(), 25);
        const std::vector<double>& times = clip->video->times_seconds;
        for (size_t i = 1; i < times.size(); ++i)
            EXPECT_NEAR(times[i] - times[i - 1], 1 / av_q2d(c.rate), 0.002) << "after picture " << i - 1;
    }
}

TEST_F(VideoEditTest, StopEndsTheChildAtOnceAndNoEventFollows) {
    // A 30 s clip at 320x240, so writing is still running when the first progress arrives.
    const std::string source = RealMediaClip("long.rm", 30, 320, 240);
    ChooseAvi();
    ASSERT_TRUE(edit.OpenSource(source, 0, 30, 0));
    ASSERT_TRUE(edit.StartWriting(folder / "long.avi"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return progress.count() > 0; }, 60000));
    edit.Stop();
    EXPECT_FALSE(edit.Writing());

    // Nothing writes the file any more once Stop has returned.
    const auto size = fs::file_size(folder / "long.avi");
    // Half a second with no growth and no signal shows the child and its events are gone.
    QTest::qWait(500);
    EXPECT_EQ(fs::file_size(folder / "long.avi"), size);
    EXPECT_EQ(complete.count(), 0);
    EXPECT_EQ(failed.count(), 0);

    // The control takes the next file as usual.
    ASSERT_TRUE(edit.SetRange(source, 0, 0.5));
    ASSERT_TRUE(edit.StartWriting(folder / "short.avi"));
    EXPECT_TRUE(WaitForEnd()) << edit.FailureText();
}

TEST_F(VideoEditTest, AChildThatFailsOrCrashesEndsAsFailed) {
    struct Case {
        const char* name;
        std::string source_text;
        std::string program_text; // empty: the real engine program
        const char* says;
    };
    const Case cases[] = {
        {"a source no demuxer takes", "this is no video at all\n", "", "broken.rm"}, // the engine's own line
        {"a program that crashes", "", "#!/bin/sh\nkill -SEGV $$\n", "stopped unexpectedly (signal 11)"},
        {"a program that succeeds without writing", "", "#!/bin/sh\nexit 0\n", "wrote nothing"},
    };
    const std::string real_program = edit.EngineProgram();
    const std::string clip = RealMediaClip("clip.rm", 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        complete.clear();
        failed.clear();
        // Touch writes the text and returns the file's path.
        const std::string source = c.source_text.empty() ? clip : folder.Touch("broken.rm", c.source_text);
        std::string program = real_program;
        if (!c.program_text.empty()) {
            program = folder.Touch("program.sh", c.program_text);
            chmod(program.c_str(), 0700);
        }
        // Set on every case, so the first case runs the real program saved above.
        edit.SetEngineProgram(program);
        ChooseAvi();
        ASSERT_TRUE(edit.SetRange(source, 0, 1));
        const std::string output = folder / "failed.avi";
        // Removed first, so a file left by an earlier case cannot make "wrote nothing" look false.
        fs::remove(output);
        ASSERT_TRUE(edit.StartWriting(output));
        EXPECT_FALSE(WaitForEnd());
        EXPECT_EQ(failed.count(), 1);
        EXPECT_NE(edit.FailureText().find(c.says), std::string::npos) << edit.FailureText();
        EXPECT_FALSE(edit.Writing());
    }
}

TEST_F(VideoEditTest, RefusesToStartWithoutWhatItNeeds) {
    const std::string clip = RealMediaClip("clip.rm", 1);
    EXPECT_FALSE(edit.OpenSource(folder / "missing.rm", 0, 1, 0));
    // Any non-zero flags value is refused.
    EXPECT_FALSE(edit.OpenSource(clip, 0, 1, 1));              // reserved flags
    EXPECT_FALSE(edit.StartWriting(folder / "no_source.avi")); // no source yet

    ASSERT_TRUE(edit.SetRange(clip, 0, 1));
    // Each refusal follows one wrong setting, put right before the next, so one cause is tested at
    // a time.
    edit.SetColourDepth(16);
    EXPECT_FALSE(edit.StartWriting(folder / "depth.avi"));
    edit.SetColourDepth(CVideoEdit::colour_depth_bits);
    edit.SetOutputKind(7);
    EXPECT_FALSE(edit.StartWriting(folder / "kind.avi"));
    edit.SetOutputKind(CVideoEdit::output_avi);
    edit.SetEngineProgram(folder / "no-such-program");
    EXPECT_FALSE(edit.StartWriting(folder / "program.avi"));

    // Refusals send no signal, even after events have had 100 ms to arrive.
    QTest::qWait(100);
    EXPECT_EQ(complete.count() + failed.count(), 0);
    EXPECT_FALSE(edit.Writing());
}

TEST(CVideoEdit, HandsTheChildAbsolutePathsAndTheRange) {
    TempFolder folder;
    // A name starting with '-' and holding a space must still reach the child whole, right after
    // -i.
    const std::string clip = folder.Touch("-odd name.rm");
    CVideoEdit edit;
    ASSERT_TRUE(edit.SetRange(clip, 1.5, 4));
    edit.SetOutputWidth(320);
    edit.SetOutputHeight(240);
    const std::vector<std::string> arguments = edit.ChildArguments("relative.avi");
    // Returns the argument after the first match, or "(missing)" so a lost option shows in the
    // failure message.
    const auto after = [&](const std::string& option) {
        for (size_t i = 0; i + 1 < arguments.size(); ++i)
            if (arguments[i] == option) return arguments[i + 1];
        return std::string("(missing)");
    };
    EXPECT_EQ(after("-i"), clip);
    EXPECT_EQ(after("-ss"), "1.50");
    // The duration is end minus start, 4 - 1.5 = 2.50, with two decimals like -ss.
    EXPECT_EQ(after("-t"), "2.50");
    EXPECT_EQ(after("-s"), "320x240");
    // A relative output is made absolute against the current folder and comes last.
    EXPECT_EQ(arguments.back(), (fs::current_path() / "relative.avi").string());
}

struct IntermediateFilesTest : ::testing::Test {
    TempFolder root;

    // Every entry under the root, relative to it.
    std::vector<std::string> Entries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(root.Path()))
            names.push_back(fs::relative(entry.path(), root.Path()).string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(IntermediateFilesTest, NewFilesAreUniqueAndGoWithTheirOwner) {
    std::string folder;
    {
        IntermediateFiles files(root.Path());
        // No folder exists until the first file is asked for.
        EXPECT_EQ(files.Folder(), "");
        const std::string first = files.NewFile("clip", "avi");
        const std::string second = files.NewFile("clip", "avi");
        ASSERT_NE(first, "");
        folder = files.Folder();
        EXPECT_EQ(fs::path(first).parent_path(), folder);
        // One counter runs over all files of an owner: clip_1, clip_2, then video_3 for an empty
        // title.
        EXPECT_EQ(fs::path(first).filename(), "clip_1.avi");
        EXPECT_EQ(fs::path(second).filename(), "clip_2.avi");
        EXPECT_EQ(fs::file_size(first), 0u);
        EXPECT_EQ(fs::path(files.NewFile("", "mpg")).filename(), "video_3.mpg");

        // A long title is cut on a whole character.
        std::string title;
        for (int i = 0; i < 100; ++i)
            title += "\xC3\xA9"; // é
        const std::string cut = fs::path(files.NewFile(title, "avi")).filename().string();
        // A hundred two-byte characters are 200 bytes; the title is cut to 120 bytes, 60 whole
        // characters.
        EXPECT_EQ(cut, title.substr(0, 120) + "_4.avi");

        EXPECT_TRUE(files.Remove(first));
        EXPECT_FALSE(fs::exists(first));
        // Removing a file that is already gone still succeeds.
        EXPECT_TRUE(files.Remove(first)); // already gone
    }
    // Destroying the owner takes its folder along and leaves the root empty.
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_TRUE(Entries().empty());
}

TEST_F(IntermediateFilesTest, LeftoversOfGoneProcessesAreRemovedAndLiveOnesKept) {
    IntermediateFiles live(root.Path());
    const std::string live_file = live.NewFile("live", "avi");
    ASSERT_NE(live_file, "");

    // What a process killed during a pre-conversion leaves: its folder and a lock nobody holds.
    fs::create_directories(root / "run-dead/inner");
    root.Touch("run-dead/inner/clip_1.avi", "partial");
    root.Touch("run-dead.lock");
    // A folder whose lock went first, and a file that is no folder of ours.
    fs::create_directories(root / "run-half");
    root.Touch("notes.txt", "kept");

    // A new owner clears folders whose lock nobody holds or that have no lock, keeps the live
    // owner's file and leaves foreign files alone.
    IntermediateFiles next(root.Path());
    EXPECT_TRUE(fs::exists(live_file));
    EXPECT_FALSE(fs::exists(root / "run-dead"));
    EXPECT_FALSE(fs::exists(root / "run-dead.lock"));
    EXPECT_FALSE(fs::exists(root / "run-half"));
    EXPECT_TRUE(fs::exists(root / "notes.txt"));
    // Nothing is left to remove, since next's constructor already cleared the leftovers.
    EXPECT_EQ(IntermediateFiles::RemoveLeftovers(root.Path()), 0);
    EXPECT_TRUE(fs::exists(live_file));
}

TEST(IntermediateFiles, DefaultRootIsInTheUserCacheFolder) {
    TempFolder cache;
    const char* saved = std::getenv("XDG_CACHE_HOME");
    const std::string kept = saved ? saved : "";
    // The default root follows XDG_CACHE_HOME; the old value is put back, or the variable unset,
    // afterwards.
    setenv("XDG_CACHE_HOME", cache.Path().c_str(), 1);
    EXPECT_EQ(IntermediateFiles::DefaultRoot(), cache / "quillon/intermediate");
    saved ? setenv("XDG_CACHE_HOME", kept.c_str(), 1) : unsetenv("XDG_CACHE_HOME");
}

} // namespace
