// Every profile for today's devices through quillon-batch, from the sources that test a device's limits: a
// 4K clip at 60 frames a second, a 10-bit clip, and an upright phone clip stored turned. MediaInfo reads each
// file back: it must stay inside the profile's own box, rate, level and format, keep the source's shape, and
// never be larger than the source or than its size limit.
#include "batch_program.h"
#include "independent_reading.h"
#include "profiles/memory_choice_box.h"
#include "profiles/profile_catalog.h"
#include "profiles/setting_boxes.h"
#include "tools/mediagen/mediagen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace {

struct Source {
    const char* file;
    mediagen::ClipSpec spec; // width x height as shown
};

std::vector<Source> LimitSources() {
    const auto clip = [](const char* container, int width, int height, int rate) {
        mediagen::ClipSpec spec;
        spec.container = container;
        spec.duration_seconds = 0.4;
        spec.width = width;
        spec.height = height;
        spec.frame_rate = {rate, 1};
        return spec;
    };
    std::vector<Source> sources = {{"uhd60.mp4", clip("mp4", 3840, 2160, 60)},
                                   {"tenbit.mp4", clip("mp4", 1280, 720, 30)},
                                   {"upright.mov", clip("mov", 1080, 1920, 30)}};
    sources[1].spec.pixel_format = "yuv420p10le";
    sources[2].spec.rotation_degrees = 90;
    return sources;
}

// Today's profiles: those with a box, after the Zune ones.
std::vector<std::pair<std::string, OutputSettings>> TodaysProfiles() {
    ProfileCatalog catalog(SettingFolderOf(RunningProgramFolder()));
    std::vector<std::pair<std::string, OutputSettings>> profiles;
    const std::vector<std::string> names = catalog.ProfileNames();
    for (int index = 1; index < int(names.size()); ++index) {
        MemoryChoiceBox profile_box;
        MemorySettingBoxes boxes;
        catalog.FillBoxes(profile_box, boxes.View());
        profile_box.SetSelectedIndex(index);
        OutputSettings settings;
        catalog.Apply(profile_box, boxes.View(), settings);
        if (settings.max_width > 0) profiles.emplace_back(names[size_t(index)], settings);
    }
    return profiles;
}

double LevelNumber(int level) {
    return level / 10.0;
}

TEST(TodaysProfilesBatch, EachOutputStaysInsideItsProfilesLimitsWhateverTheSource) {
    TempFolder sources_folder;
    std::vector<std::string> files;
    const std::vector<Source> sources = LimitSources();
    for (const Source& source : sources) {
        std::string error;
        ASSERT_TRUE(mediagen::make_clip(sources_folder / source.file, source.spec, &error)) << error;
        files.push_back(sources_folder / source.file);
    }
    const auto profiles = TodaysProfiles();
    ASSERT_EQ(profiles.size(), 11u);
    for (const auto& [name, profile] : profiles) {
        SCOPED_TRACE(name);
        TempFolder home;
        const std::string out = home / "out";
        std::filesystem::create_directories(out);
        std::vector<std::string> arguments = {"--profile", name, "--output", out};
        arguments.insert(arguments.end(), files.begin(), files.end());
        ASSERT_EQ(WaitForExit(StartBatchProgram(home, arguments)), 0) << ReadAll(home / "stderr");

        for (const Source& source : sources) {
            SCOPED_TRACE(source.file);
            const std::string stem = std::filesystem::path(source.file).stem().string();
            const std::string written = out + "/" + stem + ".mp4";
            std::string error;
            const auto r = ReadIndependently(written, &error);
            ASSERT_TRUE(r) << error;
            const bool h265 = profile.vcodec == "libx265";
            EXPECT_EQ(r->video_format, h265 ? "HEVC" : "AVC");
            if (h265) {
                EXPECT_EQ(r->video_codec_id, "hvc1");
            }
            std::string wanted_profile = h265 ? "Main" : profile.video_profile;
            wanted_profile[0] = char(std::toupper(wanted_profile[0]));
            EXPECT_EQ(r->video_profile, wanted_profile);
            EXPECT_NEAR(std::stod(r->video_level.empty() ? "0" : r->video_level), LevelNumber(profile.level),
                        0.001);
            // Inside the box either way round, never enlarged, the shape kept, square pixels.
            const int long_side = std::max(r->width, r->height), short_side = std::min(r->width, r->height);
            EXPECT_LE(long_side, std::max(profile.max_width, profile.max_height));
            EXPECT_LE(short_side, std::min(profile.max_width, profile.max_height));
            EXPECT_LE(r->width, source.spec.width);
            EXPECT_LE(r->height, source.spec.height);
            EXPECT_NEAR(double(r->width) / r->height, double(source.spec.width) / source.spec.height, 0.01);
            EXPECT_NEAR(r->pixel_aspect, 1.0, 0.001);
            EXPECT_EQ(r->rotation_degrees, 0);
            // The rate: the source's, halved until it is not above the device's highest.
            double rate = source.spec.frame_rate.num;
            while (rate > profile.max_frame_rate)
                rate /= 2;
            EXPECT_NEAR(r->frame_rate, rate, 0.01);
            EXPECT_EQ(r->bit_depth, 8);
            EXPECT_EQ(r->chroma_subsampling, "4:2:0");
            EXPECT_EQ(r->audio_format, "AAC");
            EXPECT_EQ(r->channels, 2);
            EXPECT_EQ(r->sample_rate, profile.sample_rate);
            if (profile.size_limit_mb > 0) {
                EXPECT_LE(r->file_bytes, profile.size_limit_mb * 1e6);
            }
        }
    }
}

} // namespace
