#include "jobs/output/output_naming.h"
#include "jobs/output/output_rules.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

TaskRecord Titled(const std::string& title) {
    TaskRecord task;
    task.title = title;
    task.output_name = title;
    return task;
}

TEST(MakeOutputPath, FreeNameNeedsNoNumber) {
    TempFolder out;
    TaskRecord task = Titled("clip");
    EXPECT_EQ(MakeOutputPath(out.Path(), task, "mp4"), out / "clip.mp4");
    EXPECT_EQ(task.output_name, "clip");
    // A folder given with its trailing separator gets no second one.
    EXPECT_EQ(MakeOutputPath(out.Path() + "/", task, "mp4"), out / "clip.mp4");
}

TEST(MakeOutputPath, TakenNamesAreNumberedFromTwo) {
    TempFolder out;
    out.Touch("clip.mp4");
    out.Touch("clip_2.mp4");
    TaskRecord task = Titled("clip");
    EXPECT_EQ(MakeOutputPath(out.Path(), task, "mp4"), out / "clip_3.mp4");
    EXPECT_EQ(task.output_name, "clip_3");
    // Another extension is another name.
    EXPECT_EQ(MakeOutputPath(out.Path(), task, "wmv"), out / "clip.wmv");
    EXPECT_EQ(task.output_name, "clip");
}

TEST(MakeOutputPath, TheBaseIsAlwaysTheTitle) {
    TempFolder out;
    out.Touch("clip.mp4");
    TaskRecord task = Titled("clip");
    task.output_name = "clip_7"; // a name chosen by an earlier run
    EXPECT_EQ(MakeOutputPath(out.Path(), task, "mp4"), out / "clip_2.mp4");
}

TEST(MakeOutputPath, FoldersAndDanglingLinksCountAsTaken) {
    TempFolder out;
    std::filesystem::create_directory(out / "clip.mp4");
    std::filesystem::create_symlink(out / "nowhere.mp4", out / "clip_2.mp4");
    TaskRecord task = Titled("clip");
    EXPECT_EQ(MakeOutputPath(out.Path(), task, "mp4"), out / "clip_3.mp4");
}

TEST(MakeOutputPath, EmptyTitleOrExtensionAreKept) {
    TempFolder out;
    TaskRecord untitled = Titled("");
    EXPECT_EQ(MakeOutputPath(out.Path(), untitled, "mp4"), out / ".mp4");
    TaskRecord task = Titled("clip");
    EXPECT_EQ(MakeOutputPath(out.Path(), task, ""), out / "clip.");
}

TEST(MakeOutputPath, AMissingFolderGivesTheFirstCandidate) {
    TempFolder out;
    TaskRecord task = Titled("clip");
    EXPECT_EQ(MakeOutputPath(out / "missing", task, "mp4"), out / "missing/clip.mp4");
}

TEST(PlanOutputNames, EachRowToBeConvertedGetsTheNameItWillBeWrittenTo) {
    TempFolder out;
    out.Touch("taken.mp4");
    TaskArray tasks = {Titled("taken"), Titled("twin"), Titled("twin"), Titled("done"), Titled("twin"),
                       Titled("twin")};
    tasks[3].status = task_finished; // written last run: keeps its name
    tasks[3].output_name = "done_7";
    tasks[4].checked = false;        // left out: promises no name to the rows after it
    for (TaskRecord& task : tasks)
        task.settings.format = "mp4";
    PlanOutputNames(tasks, out.Path());
    const std::vector<std::string> want = {"taken_2", "twin", "twin_2", "done_7", "twin_3", "twin_3"};
    for (size_t i = 0; i < tasks.size(); ++i)
        EXPECT_EQ(tasks[i].output_name, want[i]) << "row " << i;
    // What the run then chooses agrees, row by row, as the files appear.
    for (size_t i : {0u, 1u, 2u}) {
        TaskRecord task = tasks[i];
        const std::string path = MakeOutputPath(out.Path(), task, "mp4");
        EXPECT_EQ(task.output_name, want[i]) << "row " << i;
        out.Touch(std::filesystem::path(path).filename().string());
    }
}

TEST(PlanOutputNames, TheRulesNameThePatternTheSubfolderAndTheExistingFile) {
    TempFolder out;
    std::filesystem::create_directories(out / "trip");
    out.Touch("trip/beach Custom.mp4");
    out.Touch("beach Custom.mp4");
    struct Case {
        ExistingFileRule existing;
        bool keep_tree;
        std::vector<std::string> want; // the row in "trip", the row beside it, a twin of the first
    } cases[] = {
        {ExistingFileRule::number, true, {"beach Custom_2", "beach Custom_2", "beach Custom_3"}},
        {ExistingFileRule::skip, true, {"beach Custom", "beach Custom", "beach Custom_2"}},
        {ExistingFileRule::overwrite, true, {"beach Custom", "beach Custom", "beach Custom_2"}},
        {ExistingFileRule::number, false, {"beach Custom_2", "beach Custom_3", "beach Custom_4"}},
    };
    for (const Case& c : cases) {
        OutputRules rules;
        rules.existing = c.existing;
        rules.keep_folder_tree = c.keep_tree;
        rules.name_pattern = "{name} {profile}";
        TaskArray tasks = {Titled("beach"), Titled("beach"), Titled("beach")};
        tasks[0].output_subfolder = tasks[2].output_subfolder = "trip";
        for (TaskRecord& task : tasks)
            task.settings.format = "mp4";
        PlanOutputNames(tasks, out.Path(), rules);
        for (size_t i = 0; i < tasks.size(); ++i)
            EXPECT_EQ(tasks[i].output_name, c.want[i])
                << ExistingFileRuleWord(c.existing) << (c.keep_tree ? " tree" : " flat") << " row " << i;
    }
}

TEST(UnfinishedOutputToRewrite, AStoppedOrFailedTaskWritesOverItsOwnFileOnlyWhenItIsStillThatFile) {
    TempFolder out;
    out.Touch("left.mp4");
    out.Touch("left.wmv");
    std::filesystem::create_directory(out / "elsewhere");
    out.Touch("elsewhere/left.mp4");
    struct Case {
        int status;
        std::string output_path;
        std::string extension;
        bool rewritten;
    } cases[] = {
        {task_stopped, out / "left.mp4", "mp4", true},
        {task_failed, out / "left.wmv", "wmv", true},
        {task_finished, out / "left.mp4", "mp4", false},       // finished: "Convert again" writes beside it
        {task_stopped, out / "left.mp4", "wmv", false},        // the format changed since
        {task_stopped, out / "gone.mp4", "mp4", false},        // removed since
        {task_stopped, out / "elsewhere/left.mp4", "mp4", false}, // another output folder chosen since
        {task_stopped, "", "mp4", false},
    };
    for (const Case& c : cases) {
        TaskRecord task = Titled("left");
        task.status = c.status;
        task.output_path = c.output_path;
        EXPECT_EQ(UnfinishedOutputToRewrite(task, out.Path(), c.extension), c.rewritten ? c.output_path : "")
            << c.output_path << " as " << c.extension;
    }

    // The Output column shows that name, and no other row is promised it.
    TaskArray tasks = {Titled("left"), Titled("left")};
    tasks[0].status = task_stopped;
    tasks[0].output_path = out / "left.mp4";
    for (TaskRecord& task : tasks)
        task.settings.format = "mp4";
    PlanOutputNames(tasks, out.Path());
    EXPECT_EQ(tasks[0].output_name, "left");
    EXPECT_EQ(tasks[1].output_name, "left_2");
}

} // namespace

TEST(UnfinishedOutputLeftBehind, IsRemovedWhenTheTasksNextConversionCannotWriteOverIt) {
    struct Case {
        int status;
        const char* left; // the file the task left, inside the output folder
        const char* extension;
        bool removed;
    } cases[] = {
        {task_stopped, "left.mp4", "wmv", true},           // switched to another format
        {task_failed, "left.wmv", "mp4", true},
        {task_stopped, "elsewhere/left.mp4", "mp4", true}, // another output folder chosen since
        {task_stopped, "left.mp4", "mp4", false},          // written over by the next conversion
        {task_finished, "left.mp4", "wmv", false},         // a finished file is the user's
        {task_not_converted, "left.mp4", "wmv", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.left) + " as " + c.extension);
        TempFolder out;
        std::filesystem::create_directory(out / "elsewhere");
        TaskRecord task = Titled("left");
        task.status = c.status;
        task.output_path = out.Touch(c.left, "partial");
        EXPECT_EQ(RemoveUnfinishedOutputLeftBehind(task, out.Path(), c.extension),
                  c.removed ? task.output_path : "");
        EXPECT_EQ(std::filesystem::exists(task.output_path), !c.removed);
    }
}

TEST(OutputNameOf, TheSizeIsThePicturesTheConversionWillWrite) {
    struct Case {
        int width, height;         // the task's own size (0: the source's)
        int box_width, box_height; // a device profile's box
        int picture_width, picture_height;
        const char* size;
    } cases[] = {
        {320, 240, 0, 0, 1920, 1080, "320x240"},
        {0, 0, 854, 480, 1920, 1080, "852x480"},  // shrunk into the box, even sides
        {0, 0, 854, 480, 1080, 1920, "480x852"},  // upright: the box turns with the picture
        {0, 0, 854, 480, 640, 360, "640x360"},    // never enlarged
        {0, 0, 1280, 720, 1000, 562, "1000x562"}, // kept as it is
        {0, 0, 0, 0, 720, 576, "720x576"},
        {0, 0, 854, 480, 0, 0, "source"}, // a list kept before the size was
    };
    for (const Case& c : cases) {
        TaskRecord task = Titled("clip");
        task.settings.width = c.width;
        task.settings.height = c.height;
        task.settings.max_width = c.box_width;
        task.settings.max_height = c.box_height;
        task.picture_width = c.picture_width;
        task.picture_height = c.picture_height;
        EXPECT_EQ(OutputNameOf("{size}", task), c.size) << c.picture_width << "x" << c.picture_height;
    }
}
