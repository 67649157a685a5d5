// A RealMedia task in the window: its trim range set with the slider, the Progress cell in both halves of
// the task while the window stays alive, Stop during the pre-conversion, and no intermediate file left.
#include "page_test_support.h"

#include "jobs/settings/output_folder_setting.h"
#include "jobs/small_clip.h"
#include "jobs/task/task_list.h"
#include "shell/range_slider.h"
#include "shell/report_list_ctrl.h"
#include "shell/skin_button.h"
#include "tools/decoded_clip.h"
#include "ui/page/quillon_dlg.h"

#include <QTest>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int run_deadline_ms = 120000;

// Intermediate files under the test home's cache folder.
std::vector<std::string> CachedFiles(const TestHome& home) {
    return IntermediatesUnder(home.Folder() / ".cache");
}

struct CellSample {
    int phase;
    QString text;
};

struct PreconversionPageTest : ::testing::Test {
    TestHome home;
    TempFolder sources;
    TempFolder out;
    std::unique_ptr<PageWindow> window;
    CQuillonDlg* page = nullptr;
    std::vector<CellSample> samples; // row 0's Progress cell, read as the user sees it during the run
    QTimer sampler;

    void SetUp() override {
        ASSERT_TRUE(RememberOutputFolder(out.Path()));
        window = std::make_unique<PageWindow>();
        page = window->page;
        sampler.setInterval(5);
        QObject::connect(&sampler, &QTimer::timeout, [this] {
            if (!page->IsConverting()) return;
            const QString text = CellText(*page, 0, 4);
            if (samples.empty() || samples.back().text != text)
                samples.push_back({page->Tasks()[0].preconversion_phase, text});
        });
    }
};

TEST_F(PreconversionPageTest, ARealMediaTaskShowsBothHalvesAndConvertsItsRange) {
    ASSERT_TRUE(MakeRealMediaClip(sources / "clip.rm", 6, 320, 240));
    page->AddVideoFiles({QString::fromStdString(sources / "clip.rm")});
    ASSERT_EQ(RowCount(*page), 1);
    const PageControls& c = page->Controls();
    // The left thumb dragged a quarter of the way in.
    QTest::mousePress(c.slider, Qt::LeftButton, Qt::NoModifier, QPoint(4, 10));
    QTest::mouseMove(c.slider, QPoint(c.slider->width() / 4, 10));
    QTest::mouseRelease(c.slider, Qt::LeftButton, Qt::NoModifier, QPoint(c.slider->width() / 4, 10));
    const TaskRecord task = page->Tasks()[0];
    ASSERT_GT(task.begin_seconds, 0.5);
    ASSERT_EQ(task.needs_preconversion, 1);

    ModalDriver modals;
    modals.Expect(ModalDriver::ClickOk());
    sampler.start();
    EXPECT_EQ(ClickAt(page, page_place::start_stop), c.start);
    ASSERT_TRUE(WaitForRunEnd(*page, modals, run_deadline_ms));
    sampler.stop();
    ASSERT_EQ(modals.Seen().size(), 1u);
    EXPECT_EQ(modals.Seen()[0].text, "Conversion finished successfully .");

    // The window answered its timer all through the pre-conversion: the short text of the first half
    // showed, then the long text of the second half, then Finished.
    std::vector<QString> first_half, second_half;
    for (const CellSample& sample : samples) {
        if (sample.text.isEmpty() || sample.text == "Finished") continue;
        (sample.phase == 1 ? first_half : second_half).push_back(sample.text);
    }
    ASSERT_FALSE(first_half.empty());
    for (const QString& text : first_half) {
        EXPECT_TRUE(text.contains("%    Remain Time:")) << text.toStdString();
        EXPECT_LE(std::atof(text.toStdString().c_str()), 50.0) << text.toStdString();
    }
    for (const QString& text : second_half) {
        EXPECT_TRUE(text.contains("MB   Remain Time:")) << text.toStdString();
        EXPECT_GE(std::atof(text.toStdString().c_str()), 50.0) << text.toStdString();
    }
    EXPECT_EQ(CellText(*page, 0, 4), "Finished");

    const std::string output = page->Tasks()[0].output_path;
    std::string error;
    const std::optional<DecodedClip> clip = decode_clip(output, &error);
    ASSERT_TRUE(clip) << error;
    ASSERT_TRUE(clip->video && clip->duration_seconds);
    EXPECT_NEAR(*clip->duration_seconds, task.end_seconds - task.begin_seconds, 0.15);
    ASSERT_FALSE(clip->video->indexes.empty());
    EXPECT_NEAR(clip->video->indexes.front(), task.begin_seconds * 25, 1.0);
    EXPECT_TRUE(CachedFiles(home).empty());
}

TEST_F(PreconversionPageTest, StopDuringThePreconversionStopsTheTaskAndLeavesNothing) {
    ASSERT_TRUE(MakeRealMediaClip(sources / "long.rm", 30, 640, 480));
    ASSERT_TRUE(MakeClip(sources / "next.avi", 1.0));
    page->AddVideoFiles(
        {QString::fromStdString(sources / "long.rm"), QString::fromStdString(sources / "next.avi")});
    ASSERT_EQ(RowCount(*page), 2);
    const PageControls& c = page->Controls();
    page->Driver().SetSimultaneousConversions(1); // the next task waits for this one

    // Stop is clicked once the first half has reported progress.
    bool clicked = false;
    QTimer stopper;
    stopper.setInterval(5);
    QObject::connect(&stopper, &QTimer::timeout, [&] {
        const TaskRecord& task = page->Tasks()[0];
        if (clicked || task.preconversion_phase != 1 || task.preconversion_seconds <= 0) return;
        clicked = true;
        EXPECT_EQ(ClickAt(page, page_place::start_stop), c.stop);
        EXPECT_TRUE(CachedFiles(home).empty()) << "the intermediate outlived the stop";
    });
    stopper.start();
    ModalDriver modals;
    modals.Expect(ModalDriver::ClickOk());
    EXPECT_EQ(ClickAt(page, page_place::start_stop), c.start);
    ASSERT_TRUE(WaitForRunEnd(*page, modals, run_deadline_ms));
    stopper.stop();

    ASSERT_TRUE(clicked);
    EXPECT_EQ(CellText(*page, 0, 4), "Stopped");
    EXPECT_EQ(CellText(*page, 1, 4), "");
    ASSERT_EQ(modals.Seen().size(), 1u);
    EXPECT_EQ(modals.Seen()[0].text, "Conversion stopped , 0 of 2 files finished .");
    EXPECT_TRUE(CachedFiles(home).empty());
    EXPECT_TRUE(fs::is_empty(out.Path()));
    EXPECT_FALSE(page->IsConverting());
}

} // namespace
