// The driver's pre-conversion road for RealMedia tasks, with the real control, engine program and engine.
#include "fake_window.h"
#include "jobs/run/conversion_driver.h"
#include "jobs/run/progress_display.h"
#include "small_clip.h"
#include "temp_folder.h"
#include "tools/decoded_clip.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Points the user's cache folder at `folder` while it lives, so intermediates land in the test's own place.
class CacheHome {
  public:
    explicit CacheHome(const std::string& folder) {
        if (const char* value = std::getenv("XDG_CACHE_HOME")) m_saved = value;
        setenv("XDG_CACHE_HOME", folder.c_str(), 1);
    }
    ~CacheHome() { m_saved ? setenv("XDG_CACHE_HOME", m_saved->c_str(), 1) : unsetenv("XDG_CACHE_HOME"); }

  private:
    std::optional<std::string> m_saved;
};

// What the Progress cell of the task showed at one redraw, and what the engine was handed then.
struct CellSeen {
    int phase = 0;
    std::string text;
    std::string input_file;
    double start_time = 0;
};

double PercentOf(const std::string& text) {
    return std::atof(text.c_str());
}

struct PreconversionDriverTest : ::testing::Test {
    TempFolder sources;
    TempFolder out;
    TempFolder cache;
    CacheHome cache_home{cache.Path()};
    FakeWindow window;
    TaskArray tasks;
    ConversionSettings settings;
    ConversionDriver driver{window, tasks, settings};
    std::vector<CellSeen> seen; // row 0's Progress cell at each redraw

    void SetUp() override {
        window.folder = out.Path();
        window.apply = [](OutputSettings& s) {
            s.vcodec = "libx264";
            s.acodec = "libfaac";
            s.format = "mp4";
            s.width = 128;
            s.height = 96;
        };
    }

    void AddRealMedia(const std::string& name, double seconds, double begin, double end, int width = 160,
                      int height = 120) {
        const std::string path = sources / name;
        ASSERT_TRUE(MakeRealMediaClip(path, seconds, width, height));
        MediaInfo info;
        ASSERT_TRUE(settings.ProbeFile(path, info));
        TaskRecord task = NewTaskFromProbe(path, info);
        ASSERT_EQ(task.needs_preconversion, 1);
        task.begin_seconds = begin;
        task.end_seconds = end;
        AppendTask(tasks, window.Added(task));
    }

    void AddClip(const std::string& name) {
        const std::string path = sources / name;
        ASSERT_TRUE(MakeSmallClip(path, 1.0));
        MediaInfo info;
        ASSERT_TRUE(settings.ProbeFile(path, info));
        AppendTask(tasks, window.Added(NewTaskFromProbe(path, info)));
    }

    // Notes row 0's Progress cell at every redraw; `act` runs after the note.
    void WatchFirstRow(std::function<void(const TaskRecord&)> act = {}) {
        window.on_redraw = [this, act](int row, int column) {
            if (row != 0 || column != 4) return;
            const TaskRecord& task = tasks[0];
            seen.push_back({task.preconversion_phase, ProgressCellOf(task).text, settings.input_file,
                            settings.start_time});
            if (act) act(task);
        };
    }

    std::vector<std::string> CachedFiles() const { return IntermediatesUnder(cache.Path()); }
};

TEST_F(PreconversionDriverTest, ARealMediaTaskConvertsItsRangeThroughAnIntermediateFile) {
    AddRealMedia("clip.rm", 4, 1.0, 3.5);
    WatchFirstRow();
    driver.StartConverting();
    ASSERT_TRUE(WaitForRunEnd(driver));

    const TaskRecord& task = tasks[0];
    ASSERT_EQ(task.status, task_finished);
    EXPECT_EQ(task.output_path, out / "clip.mp4");
    EXPECT_EQ(task.preconversion_phase, 2);
    // The intermediate lived in this process's cache folder and is gone after the engine converted it.
    EXPECT_EQ(fs::path(task.intermediate_path).extension(), ".avi");
    EXPECT_EQ(fs::path(task.intermediate_path).parent_path(), driver.Intermediates().Folder());
    EXPECT_EQ(fs::path(driver.Intermediates().Folder()).parent_path(), cache / "quillon/intermediate");
    EXPECT_FALSE(fs::exists(task.intermediate_path));
    EXPECT_TRUE(CachedFiles().empty());

    // The output holds just the range at the output size, starting with the source's picture at 1 s.
    std::string error;
    const std::optional<DecodedClip> clip = decode_clip(task.output_path, &error);
    ASSERT_TRUE(clip) << error;
    ASSERT_TRUE(clip->video && clip->audio);
    EXPECT_EQ(clip->video->codec, AV_CODEC_ID_H264);
    EXPECT_EQ(clip->audio->codec, AV_CODEC_ID_AAC);
    EXPECT_EQ(clip->video->width, 128);
    EXPECT_EQ(clip->video->height, 96);
    EXPECT_EQ(av_cmp_q(clip->video->avg_frame_rate, AVRational{25, 1}), 0);
    // The intermediate's MP3 runs a frame or two past the picture, which the engine follows.
    EXPECT_NEAR(double(clip->video->indexes.size()), 2.5 * 25, 2);
    ASSERT_FALSE(clip->video->indexes.empty());
    EXPECT_EQ(clip->video->indexes.front(), 25);
    ASSERT_TRUE(clip->duration_seconds);
    EXPECT_NEAR(*clip->duration_seconds, 2.5, 0.1);

    // First half: the pre-conversion's short text up to 50 %; second half: the engine's long text from 50 %,
    // converting the intermediate whole; then Finished.
    std::vector<std::string> phase_one, phase_two;
    int engine_cells = 0;
    for (const CellSeen& cell : seen) {
        if (cell.phase == 1) phase_one.push_back(cell.text);
        if (cell.phase != 2 || cell.text == "Finished") continue;
        phase_two.push_back(cell.text);
        // The redraw that opens the phase comes before the engine's settings are filled.
        if (cell.input_file.empty()) continue;
        EXPECT_EQ(cell.input_file, task.intermediate_path);
        EXPECT_EQ(cell.start_time, -1.0);
        ++engine_cells;
    }
    EXPECT_GT(engine_cells, 0);
    ASSERT_FALSE(phase_one.empty());
    ASSERT_FALSE(phase_two.empty());
    double last = 0;
    for (const std::string& text : phase_one) {
        EXPECT_NE(text.find("    Remain Time:"), std::string::npos) << text;
        EXPECT_EQ(text.find("MB"), std::string::npos) << text;
        EXPECT_GE(PercentOf(text), last) << text;
        EXPECT_LE(PercentOf(text), 50.0) << text;
        last = PercentOf(text);
    }
    EXPECT_NEAR(PercentOf(phase_one.back()), 50.0, 2.5); // the whole range written
    for (const std::string& text : phase_two) {
        EXPECT_NE(text.find("MB   Remain Time:"), std::string::npos) << text;
        EXPECT_GE(PercentOf(text), 50.0) << text;
    }
    EXPECT_EQ(seen.back().text, "Finished");
}

TEST_F(PreconversionDriverTest, AStopInEitherPhaseStopsTheTaskAndLeavesNoIntermediate) {
    for (const int stop_phase : {1, 2}) {
        SCOPED_TRACE("stop in phase " + std::to_string(stop_phase));
        tasks.clear();
        seen.clear();
        window.messages.clear();
        AddRealMedia("long.rm", 30, 0, 30, 320, 240);
        AddClip("next.avi");
        driver.SetSimultaneousConversions(1); // the next task waits for this one
        bool stopped = false;
        WatchFirstRow([&](const TaskRecord& task) {
            // A report of the phase (not the redraw that opens it) asks for the stop.
            const bool reported = stop_phase == 1 ? task.preconversion_seconds > 0 : task.done_seconds > 0;
            if (stopped || task.preconversion_phase != stop_phase || !reported) return;
            stopped = true;
            driver.StopConverting();
            // A pre-conversion's intermediate goes at once, while the run is still unwinding; the engine's
            // input stays until the engine has let go of it.
            if (stop_phase == 1) {
                EXPECT_FALSE(fs::exists(task.intermediate_path));
            }
        });
        driver.StartConverting();
        ASSERT_TRUE(WaitForRunEnd(driver));

        ASSERT_TRUE(stopped);
        EXPECT_EQ(tasks[0].status, task_stopped);
        EXPECT_EQ(tasks[1].status, task_not_converted);
        EXPECT_TRUE(CachedFiles().empty());
        EXPECT_EQ(fs::exists(out / "long.mp4"), stop_phase == 2);
        ASSERT_EQ(window.messages.size(), 1u);
        EXPECT_EQ(window.messages[0].first,
                  CenterMessageText("Conversion stopped , 0 of 2 files finished ."));
        EXPECT_EQ(seen.back().text, "Stopped");
    }
}

TEST_F(PreconversionDriverTest, AFailedOrRefusedPreconversionFailsItsTaskAndTheRunGoesOn) {
    struct Case {
        const char* name;
        bool broken_source;
        bool missing_program;
    };
    for (const Case c : {Case{"the child fails", true, false}, Case{"the control refuses", false, true}}) {
        SCOPED_TRACE(c.name);
        tasks.clear();
        window.messages.clear();
        if (c.broken_source) {
            TaskRecord broken =
                NewTaskFromProbe(sources.Touch("broken.rm", "no RealMedia here\n"), MediaInfo{});
            broken.end_seconds = 1;
            AppendTask(tasks, window.Added(broken));
        } else {
            AddRealMedia("clip.rm", 1, 0, 1);
        }
        AddClip("next.avi");
        const std::string program = window.video_edit.EngineProgram();
        if (c.missing_program) window.video_edit.SetEngineProgram(sources / "no-such-program");
        driver.StartConverting();
        ASSERT_TRUE(WaitForRunEnd(driver));
        window.video_edit.SetEngineProgram(program);

        EXPECT_EQ(tasks[0].status, task_failed);
        EXPECT_EQ(tasks[1].status, task_finished);
        EXPECT_TRUE(tasks[0].output_path.empty()); // no output name was taken for it
        EXPECT_TRUE(CachedFiles().empty());
        ASSERT_EQ(window.messages.size(), 1u);
        EXPECT_EQ(window.messages[0].first, CenterMessageText("Conversion finished , 1 of 2 files failed ."));
        EXPECT_EQ(window.messages[0].second, "Error");
    }
}

} // namespace
