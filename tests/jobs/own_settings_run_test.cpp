// One run, rows with settings of their own: each file is written with its own profile's format, size and
// codecs, as a second reader sees them, and the whole source is converted, a start time or not.
#include "fake_window.h"
#include "independent_reading.h"
#include "jobs/run/conversion_driver.h"
#include "profiles/profile_catalog.h"
#include "small_clip.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

namespace {

// Returns the position of the first profile whose name matches exactly, or -1 when none does;
// ApplyProfileAt takes that position.
int ProfileIndex(ProfileCatalog& catalog, const std::string& name) {
    const std::vector<std::string> names = catalog.ProfileNames();
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == name) return int(i);
    return -1;
}

TEST(OwnSettingsRun, RowsWithDifferentProfilesEachGetTheirOwnFormatSizeAndCodecs) {
    ProfileCatalog catalog(SettingFolderOf(RunningProgramFolder()));
    TempFolder sources;
    TempFolder out;
    FakeWindow window;
    window.folder = out.Path();
    TaskArray tasks;
    ConversionSettings settings;
    ConversionDriver driver{window, tasks, settings};

    // Each row pairs a profile and a source start time with what the independent reader must find
    // in that row's output.
    struct Row {
        const char* profile;
        double start_time_seconds;
        const char* extension;
        const char* video_format;
        int width, height;
        const char* audio_format;
    } const rows[] = {
        {"Zune HD - H.264 480x272", 0, "mp4", "AVC", 480, 272, "AAC"},
        {"Zune and Zune 30 - WMV 320x240", 3600, "wmv", "WMV2", 320, 240, "WMA"},
        {"Zune TV out - MPEG-4 640x480", 12.5, "mp4", "MPEG-4 Visual", 640, 480, "AAC"},
    };
    // Every source is the same 2 s, 640x360 MP4, and only its start time changes, so differences
    // between the outputs come from the profiles.
    for (const Row& row : rows) {
        mediagen::ClipSpec spec;
        spec.container = "mp4";
        spec.duration_seconds = 2.0;
        spec.width = 640;
        spec.height = 360;
        spec.start_time_seconds = row.start_time_seconds;
        // The task count keeps the names apart: the second row's source is wmv1.mp4. Every source
        // is an MP4 whatever the row's extension.
        const std::string path = sources / (std::string(row.extension) + std::to_string(tasks.size()) + ".mp4");
        std::string error;
        ASSERT_TRUE(mediagen::make_clip(path, spec, &error)) << error;
        MediaInfo info;
        ASSERT_TRUE(settings.ProbeFile(path, info));
        TaskRecord task = NewTaskFromProbe(path, info);
        const int index = ProfileIndex(catalog, row.profile);
        // Greater than 0 rejects a name missing from the catalog (-1) and also the catalog's first
        // entry.
        ASSERT_GT(index, 0) << row.profile;
        // The probed task's output settings are reset first, so the profile is applied to reset
        // settings rather than on top of what the task started with.
        ResetOutputSettings(task.settings);
        ASSERT_TRUE(catalog.ApplyProfileAt(index, task.settings));
        task.profile_name = row.profile;
        AppendTask(tasks, task);
    }

    driver.StartConverting();
    ASSERT_TRUE(WaitForRunEnd(driver));
    ASSERT_EQ(driver.LastRun().finished, 3);
    // tasks[i] matches rows[i] because the tasks were appended in row order.
    for (size_t i = 0; i < tasks.size(); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.profile);
        EXPECT_EQ(std::filesystem::path(tasks[i].output_path).extension(), std::string(".") + row.extension);
        std::string error;
        const std::optional<IndependentReading> file = ReadIndependently(tasks[i].output_path, &error);
        ASSERT_TRUE(file) << error;
        EXPECT_EQ(file->video_format, row.video_format);
        EXPECT_EQ(file->width, row.width);
        EXPECT_EQ(file->height, row.height);
        EXPECT_EQ(file->audio_format, row.audio_format);
        // A source starting at 3600 s or 12.5 s must still come out at its full 2 s, within 0.15
        // s.
        EXPECT_NEAR(file->duration_seconds, 2.0, 0.15);
    }
}

} // namespace
