#include "jobs/task/task_list.h"
#include "jobs/task/task_cells.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

MediaInfo Probed(float start, float duration, int video = 1, int audio = 1) {
    MediaInfo info;
    info.start_time = start;
    info.duration = duration;
    info.has_video = video;
    info.has_audio = audio;
    return info;
}

TEST(TaskRecord, ANewRecordHasStreamsAndNoFigures) {
    const TaskRecord task;
    EXPECT_EQ(task.has_video, 1);
    EXPECT_EQ(task.has_audio, 1);
    EXPECT_EQ(task.begin_seconds, 0);
    EXPECT_EQ(task.end_seconds, 0);
    EXPECT_EQ(task.duration_seconds, 0);
    EXPECT_EQ(task.status, task_not_converted);
    EXPECT_EQ(task.output_kb, 0);
    EXPECT_EQ(task.needs_preconversion, 0);
    EXPECT_EQ(task.preconversion_phase, 0);
}

TEST(NewTaskFromProbe, TitleAndRealMediaFlagComeFromThePath) {
    struct Case {
        const char* path;
        const char* title;
        int needs_preconversion;
    };
    const std::vector<Case> cases = {
        {"/v/clip.rmvb", "clip", 1},
        {"/v/clip.rm", "clip", 1},
        {"/v/clip.RM", "clip", 0}, // the search is case-sensitive
        {"/v.rm/clip.avi", "clip", 0},
        {"/v/clip", "clip", 0},    // no extension: the whole name
        {"/v.rm/clip", "clip", 1}, // the last '.' lies in the folder name
        {"/v/my.clip.avi", "my.clip", 0},
        {"clip.avi", "clip", 0},
        {"/v/.avi", ".avi", 0}, // nothing before the '.': never an output named ".mp4"
        {"/v/film.format", "film", 1}, // "rm" anywhere after the last '.'
    };
    for (const Case& c : cases) {
        const TaskRecord task = NewTaskFromProbe(c.path, Probed(0, 10));
        EXPECT_EQ(task.title, c.title) << c.path;
        EXPECT_EQ(task.output_name, c.title) << c.path;
        EXPECT_EQ(task.needs_preconversion, c.needs_preconversion) << c.path;
        EXPECT_EQ(task.source_path, c.path);
    }
}

// A range counts from the first picture or sound, so a source that starts late on its clock (a DVD's 0.52 s,
// a broadcast's hour) still covers all of its length.
TEST(NewTaskFromProbe, RangeIsTheWholeSourceWhateverItsStartTime) {
    for (const float start : {0.0f, 1.5f, 3600.0f}) {
        const TaskRecord task = NewTaskFromProbe("/v/a.mpg", Probed(start, 10.0f, 0, 1));
        EXPECT_EQ(task.begin_seconds, 0) << start;
        EXPECT_DOUBLE_EQ(task.end_seconds, 10.0) << start;
        EXPECT_DOUBLE_EQ(task.duration_seconds, 10.0) << start;
        EXPECT_EQ(task.has_video, 0);
        EXPECT_EQ(task.has_audio, 1);
        EXPECT_EQ(task.status, task_not_converted);
    }
}

// The least trim range: a frame of the probed rate; a rate that is no video's (unknown, or a time base's
// 1000) falls back to a 25 fps frame.
// HDR video is converted to standard light: the Source cell's tooltip says what the source was, under its
// path, and standard video says nothing more.
TEST(NewTaskFromProbe, TheSourceTooltipSaysWhenTheVideoIsHdr) {
    MediaInfo hdr = Probed(0, 10);
    hdr.light_text = "HDR (PQ, 1000 nits)";
    const TaskArray tasks = {NewTaskFromProbe("/clips/phone.mp4", hdr),
                             NewTaskFromProbe("/clips/camera.mp4", Probed(0, 10))};
    struct Case {
        int row;
        const char* tooltip;
    };
    for (const Case& c : {Case{0, "/clips/phone.mp4\nHDR (PQ, 1000 nits)"}, Case{1, "/clips/camera.mp4"}}) {
        CellInfo cell;
        cell.row = c.row;
        cell.column = 0;
        AddTaskPlaceToCell(tasks, false, cell);
        EXPECT_EQ(cell.tooltip, c.tooltip);
    }
}

TEST(OneFrameSeconds, AFrameOfTheProbedRateOrOfTwentyFiveWhenTheRateSaysNothing) {
    MediaInfo info = Probed(0, 10.0f, 1, 1);
    struct RateCase {
        float probed;
        double frame_seconds;
    };
    for (const RateCase& c :
         {RateCase{30, 1.0 / 30}, RateCase{23.976f, 1.0 / double(23.976f)}, RateCase{240, 1.0 / 240},
          RateCase{0, 0.04}, RateCase{1000, 0.04}, RateCase{0.5f, 0.04}}) {
        info.frame_rate = c.probed;
        const TaskRecord task = NewTaskFromProbe("/v/a.avi", info);
        EXPECT_DOUBLE_EQ(OneFrameSeconds(task), c.frame_seconds) << c.probed;
    }
}

TEST(TaskArray, RemovalKeepsTheOrderAndIgnoresBadIndexes) {
    TaskArray tasks;
    int expected_index = 0;
    for (const char* name : {"/v/a.avi", "/v/b.avi", "/v/c.avi"})
        EXPECT_EQ(AppendTask(tasks, NewTaskFromProbe(name, Probed(0, 1))), expected_index++);

    RemoveTaskAt(tasks, 3);
    RemoveTaskAt(tasks, -1);
    ASSERT_EQ(tasks.size(), 3u);

    TaskArray last_removed = tasks;
    RemoveTaskAt(last_removed, 2);
    ASSERT_EQ(last_removed.size(), 2u);
    EXPECT_EQ(last_removed[0].title, "a");
    EXPECT_EQ(last_removed[1].title, "b");

    RemoveTaskAt(tasks, 0);
    ASSERT_EQ(tasks.size(), 2u);
    EXPECT_EQ(tasks[0].title, "b");
    EXPECT_EQ(tasks[1].title, "c");

    RemoveAllTasks(tasks);
    EXPECT_TRUE(tasks.empty());
}

TEST(ResetProgress, ClearsFiguresAndKeepsNamesTimesAndTheRealMediaState) {
    TaskRecord task = NewTaskFromProbe("/v/clip.rm", Probed(2, 8));
    task.begin_seconds = 2; // a trim range set on the slider
    task.end_seconds = 7;
    task.output_name = "clip_2";
    task.status = task_failed;
    task.output_kb = 100;
    task.speed = 3;
    task.done_seconds = 4;
    task.intermediate_path = "/tmp/x.avi";
    task.preconversion_phase = 2;
    task.preconversion_finished = 1;
    task.preconversion_seconds = 5;
    task.preconversion_percent = 50;
    task.preconversion_remaining = 6;
    TaskArray tasks{task};
    ResetProgress(tasks);
    const TaskRecord& r = tasks[0];
    EXPECT_EQ(r.status, task_not_converted);
    EXPECT_EQ(r.output_kb, 0);
    EXPECT_EQ(r.speed, 0);
    EXPECT_EQ(r.done_seconds, 0);
    EXPECT_EQ(r.preconversion_phase, 0);
    EXPECT_EQ(r.preconversion_finished, 0);
    EXPECT_EQ(r.preconversion_seconds, 0);
    EXPECT_EQ(r.preconversion_percent, 0);
    EXPECT_EQ(r.preconversion_remaining, 0);
    EXPECT_EQ(r.needs_preconversion, 1);
    EXPECT_EQ(r.intermediate_path, "/tmp/x.avi");
    EXPECT_EQ(r.output_name, "clip_2");
    EXPECT_EQ(r.begin_seconds, 2);
    EXPECT_EQ(r.end_seconds, 7);
}

TEST(TaskCellText, ColumnsShowNameTimesAndOutput) {
    TaskRecord task = NewTaskFromProbe("/videos/holiday/clip.avi", Probed(0, 1));
    task.begin_seconds = 3600 + 2 * 60 + 5.9;
    task.end_seconds = 59.99;
    EXPECT_EQ(TaskCellText(task, 0), "clip.avi");
    EXPECT_EQ(TaskCellText(task, 1), "01:02:05");
    EXPECT_EQ(TaskCellText(task, 2), "00:00:59");
    EXPECT_EQ(TaskCellText(task, 4), "");
    // The Output column ends as the task's own format says; the Profile column names its profile.
    struct {
        const char* format;
        const char* profile;
        const char* output;
        const char* profile_text;
    } const cases[] = {{"mp4", "Zune HD - H.264 480x272", "clip.mp4", "Zune HD - H.264 480x272"},
                       {"wmv", "", "clip.wmv", "Custom"},
                       {"", "", "clip.wmv", "Custom"},
                       {"MP4", "Mine", "clip.wmv", "Mine"}};
    for (const auto& c : cases) {
        task.settings.format = c.format;
        task.profile_name = c.profile;
        EXPECT_EQ(TaskCellText(task, 3), c.output) << c.format;
        EXPECT_EQ(TaskCellText(task, 5), c.profile_text) << c.format;
    }
    // A finished task shows the file it was written to, whatever format is chosen since; a failed or stopped
    // one the name its next run writes (the window names it; here its format changed since).
    task.settings.format = "wmv";
    struct {
        int status;
        const char* output;
    } const reached_cases[] = {{task_finished, "clip_2.mp4"}, {task_failed, "clip.wmv"}, {task_stopped, "clip.wmv"}};
    for (const auto& c : reached_cases) {
        TaskRecord reached = task;
        reached.status = c.status;
        reached.output_path = "/out/clip_2.mp4";
        EXPECT_EQ(TaskCellText(reached, 3), c.output) << c.status;
    }

    task.source_path = "clip.avi";
    EXPECT_EQ(TaskCellText(task, 0), "clip.avi");
    task.end_seconds = 1e30; // a corrupt probe must not overflow the conversion
    EXPECT_EQ(TaskCellText(task, 2).substr(0, 6), "100000");
}

TEST(FormatHms, HoursMinutesSeconds) {
    EXPECT_EQ(FormatHms(0), "00:00:00");
    EXPECT_EQ(FormatHms(20), "00:00:20");
    EXPECT_EQ(FormatHms(90), "00:01:30");
    EXPECT_EQ(FormatHms(3725), "01:02:05");
    EXPECT_EQ(FormatHms(360000), "100:00:00");
}

} // namespace
