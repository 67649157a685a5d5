// quillon-batch run as a separate program on generated clips, with its own settings location.
#include "batch_program.h"
#include "engine/engine.h"
#include "small_clip.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// Counts occurrences that do not overlap: the search resumes after each match, so "aa" in "aaaa"
// counts 2, not 3.
int Count(const std::string& text, const std::string& part) {
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

// Each test gets three fresh temporary folders: home for the command's settings, caches and
// captured output, sources for generated clips, and out for conversions.
struct BatchCommandTest : ::testing::Test {
    TempFolder home; // HOME and XDG_CONFIG_HOME of the command: never the real user's settings
    TempFolder sources;
    TempFolder out;
    std::string stdout_text, stderr_text;

    pid_t Start(const std::vector<std::string>& arguments) { return StartBatchProgram(home, arguments); }

    // The captured stdout and stderr files are read only after the process exits, so the texts
    // hold everything it wrote. Each Run or Wait replaces the previous texts.
    int Wait(pid_t pid) {
        const int code = WaitForExit(pid);
        stdout_text = ReadAll(home / "stdout");
        stderr_text = ReadAll(home / "stderr");
        return code;
    }

    int Run(const std::vector<std::string>& arguments) { return Wait(Start(arguments)); }

    // A failed clip is reported through EXPECT, but the path is still returned, so the test goes
    // on and fails later where the clip is used.
    std::string Clip(const std::string& name, double seconds = 1.0) {
        const std::string path = sources / name;
        EXPECT_TRUE(MakeSmallClip(path, seconds));
        return path;
    }

    std::string RealMediaClip(const std::string& name, double seconds, int width, int height) {
        const std::string path = sources / name;
        EXPECT_TRUE(MakeRealMediaClip(path, seconds, width, height));
        return path;
    }

    // Intermediate files are looked for only under the command's own cache folder inside home.
    std::vector<std::string> Intermediates() const { return IntermediatesUnder(home / ".cache"); }

    // Waits until the command's pre-conversion has written part of its intermediate file; returns that file.
    std::filesystem::path WaitForIntermediate() {
        // Polls every 20 ms for up to two minutes.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        std::error_code error;
        while (std::chrono::steady_clock::now() < deadline) {
            for (const std::string& file : Intermediates())
                if (std::filesystem::file_size(file, error) > 0 && !error) return file;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ADD_FAILURE() << "no intermediate file was written";
        return {};
    }
};

TEST_F(BatchCommandTest, ListsTheProfilesWithTheCustomSettingsFirst) {
    ASSERT_EQ(Run({"--list-profiles"}), 0) << stderr_text;
    // rfind from position 0 is a starts-with test: the custom settings must be the very first
    // line, numbered 0.
    EXPECT_EQ(stdout_text.rfind("  0  Customize Zune Setting\n", 0), 0u) << stdout_text;
    EXPECT_NE(stdout_text.find("  1  "), std::string::npos);
}

TEST_F(BatchCommandTest, ConvertsTwiceIntoTheSameFolderWithoutOverwriting) {
    const std::string clip = Clip("clip.avi");
    ASSERT_EQ(Run({"--profile", "0", "--output", out.Path(), clip}), 0) << stderr_text << stdout_text;
    EXPECT_TRUE(std::filesystem::is_regular_file(out / "clip.mp4"));
    const auto first_size = std::filesystem::file_size(out / "clip.mp4");

    // The second run finds clip.mp4 taken and writes clip_2.mp4. The first file's size is
    // unchanged, so it was not rewritten.
    ASSERT_EQ(Run({"--profile", "0", "--output", out.Path(), clip}), 0) << stderr_text << stdout_text;
    EXPECT_TRUE(std::filesystem::is_regular_file(out / "clip_2.mp4"));
    EXPECT_EQ(std::filesystem::file_size(out / "clip.mp4"), first_size);
    // Plain lines when the output is no terminal, then the summary with the path written.
    EXPECT_EQ(stdout_text.find('\r'), std::string::npos);
    EXPECT_NE(stdout_text.find("Conversion finished successfully ."), std::string::npos);
    EXPECT_NE(stdout_text.find("Finished       " + clip + " -> " + (out / "clip_2.mp4")), std::string::npos)
        << stdout_text;
}

TEST_F(BatchCommandTest, ATerminalGetsOneLineRewrittenInPlacePerTask) {
    const std::string clip = Clip("clip.avi");
    // Opens a pseudo-terminal pair. grantpt and unlockpt must succeed before the child can open
    // the slave side named by ptsname.
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const std::string terminal = ptsname(master);
    const pid_t pid = StartBatchProgram(home, {"--output", out.Path(), clip}, terminal);
    // Read until the program has closed its side of the terminal.
    std::string shown;
    char buffer[4096];
    // read on the master returns 0 or an error once no process holds the slave side, which ends
    // the loop; the master is closed only after that.
    for (ssize_t got; (got = read(master, buffer, sizeof buffer)) > 0;)
        shown.append(buffer, size_t(got));
    close(master);
    EXPECT_EQ(WaitForExit(pid), 0) << ReadAll(home / "stderr");
    // Each state begins with a carriage return and the erase-to-end-of-line sequence, which
    // rewrites the same terminal line.
    EXPECT_NE(shown.find("\r\033[K[1/1] clip.avi -> clip.mp4"), std::string::npos) << shown;
    EXPECT_NE(shown.find("\r\033[K[1/1] clip.avi -> clip.mp4  Finished\r\n"), std::string::npos) << shown;
    // The task's line ends only once: every earlier state was rewritten in place.
    EXPECT_EQ(Count(shown, "[1/1] clip.avi -> clip.mp4  Finished"), 1);
    // No newline before the first "Finished" shows that no earlier state ended its line.
    EXPECT_EQ(Count(shown.substr(0, shown.find("Finished")), "\n"), 0) << shown;
}

TEST_F(BatchCommandTest, ABrokenFileGetsOneMessageAndTheOthersConvert) {
    const std::string first = Clip("first.avi");
    // Touch writes plain text under a video name, so the engine cannot open it.
    const std::string broken = sources.Touch("broken.avi", "this is no video at all\n");
    const std::string last = Clip("last.avi");
    // Exit code 1: some file failed while the others converted.
    EXPECT_EQ(Run({"--output", out.Path(), first, broken, last}), 1);
    EXPECT_EQ(Count(stderr_text, "the file " + broken + " could not be opened , sorry !\n"), 1)
        << stderr_text;
    // One such message in all: the broken file is not reported twice, and no other file gets one.
    EXPECT_EQ(Count(stderr_text, "could not be opened"), 1);
    EXPECT_TRUE(std::filesystem::is_regular_file(out / "first.mp4"));
    EXPECT_TRUE(std::filesystem::is_regular_file(out / "last.mp4"));
    EXPECT_FALSE(std::filesystem::exists(out / "broken.mp4"));
    // The summary says why, on the file's own line.
    EXPECT_NE(stdout_text.find("Not opened     " + broken + ": Not a video file Quillon can read\n"),
              std::string::npos)
        << stdout_text;
}

// Names are bytes: a source whose name is not UTF-8 converts into an output named with the same bytes, and
// the summary shows the name with a replacement character.
TEST_F(BatchCommandTest, ASourceWhoseNameIsNotUtf8Converts) {
    // The source name contains a byte that is not valid UTF-8, and the output must carry the same
    // byte in its own name.
    const std::string clip = Clip("caf\xe9.avi");
    ASSERT_EQ(Run({"--output", out.Path(), clip}), 0) << stderr_text << stdout_text;
    MediaInfo info;
    // probe_media_file returns 1 when it could read the file; the test then requires both streams.
    ASSERT_EQ(probe_media_file(out / "caf\xe9.mp4", info), 1);
    EXPECT_TRUE(info.has_video && info.has_audio);
    EXPECT_NE(stdout_text.find("Finished       " + sources / "caf\xef\xbf\xbd.avi -> " +
                               out / "caf\xef\xbf\xbd.mp4\n"),
              std::string::npos)
        << stdout_text;
}

TEST_F(BatchCommandTest, CustomSettingsAndProfilesChooseTheOutput) {
    const std::string clip = Clip("clip.avi");
    // Choosing the WMV item for vcodec alone also changes the container, which gives clip.wmv.
    ASSERT_EQ(Run({"--set", "vcodec=WMV", "--output", out.Path(), clip}), 0) << stderr_text << stdout_text;
    EXPECT_TRUE(std::filesystem::is_regular_file(out / "clip.wmv"));

    // Items named without their padding, remark or unit.
    ASSERT_EQ(Run({"--set", "vcodec=H.264", "--set", "vsize=176x144", "--set", "framerate=25", "--set",
                   "abitrate=64kbps", "--set", "avolume=150", "--output", out.Path(), clip}),
              0)
        << stderr_text << stdout_text;
    MediaInfo info;
    ASSERT_EQ(probe_media_file(out / "clip.mp4", info), 1);
    // The 176x144 item shows up as the probed frame size.
    EXPECT_EQ(info.width, 176);
    EXPECT_EQ(info.height, 144);
    EXPECT_EQ(info.has_audio, 1);

    // A profile by its name, ignoring case; the remembered folder is the default output.
    ASSERT_EQ(Run({"--list-profiles"}), 0);
    const size_t wmv = stdout_text.find("WMV");
    ASSERT_NE(wmv, std::string::npos) << stdout_text;
    // line_start lands just past the newline before the match. On the first line rfind returns
    // npos, and npos + 1 wraps to 0.
    const size_t line_start = stdout_text.rfind('\n', wmv) + 1;
    // Skips the five-character number column, as in "  0  ", and takes the rest of the line as the
    // profile name.
    const std::string name = stdout_text.substr(line_start + 5, stdout_text.find('\n', wmv) - line_start - 5);
    std::filesystem::create_directories(home / ".config/Quillon");
    // The settings file names out as the output folder, so this run, given no --output, writes
    // there. clip.wmv already exists from the first run, so the result is clip_2.wmv.
    home.Touch(".config/Quillon/Quillon.conf", "[Output]\nOutput%20Folder=" + out.Path() + "\n");
    ASSERT_EQ(Run({"--profile", name, clip}), 0) << stderr_text << stdout_text;
    EXPECT_TRUE(std::filesystem::is_regular_file(out / "clip_2.wmv")) << name;
}

TEST_F(BatchCommandTest, OnesOwnProfilesAreListedMarkedAndFoundByName) {
    std::filesystem::create_directories(home / ".config/Quillon");
    home.Touch(".config/Quillon/profiles.xml",
               "<xml><profileList><profile name=\"Small, square\" vcodec=\"H.264\" vwidth=\"176\" "
               "vheight=\"144\" vbitrate=\"300\" acodec=\"AAC-LC\" abitrate=\"64\" format=\"mp4\"/>"
               "</profileList></xml>");
    ASSERT_EQ(Run({"--list-profiles"}), 0) << stderr_text;
    // Own profiles are listed by name with an "(own)" mark and no number column.
    EXPECT_NE(stdout_text.find("  Small, square  (own)\n"), std::string::npos) << stdout_text;
    EXPECT_EQ(Count(stdout_text, "(own)"), 1);

    const std::string clip = Clip("clip.avi");
    // The name is matched ignoring case.
    ASSERT_EQ(Run({"--profile", "small, SQUARE", "--output", out.Path(), clip}), 0) << stderr_text;
    MediaInfo info;
    ASSERT_EQ(probe_media_file(out / "clip.mp4", info), 1);
    EXPECT_EQ(info.width, 176);
    EXPECT_EQ(info.height, 144);

    // A name written with references (by another program, or by hand) is listed and found as it reads.
    home.Touch(".config/Quillon/profiles.xml",
               "<xml><profileList><profile name=\"Tom &amp; Jerry &quot;QCIF&quot;\" vcodec=\"H.264\" "
               "vwidth=\"176\" vheight=\"144\" vbitrate=\"300\" acodec=\"AAC-LC\" abitrate=\"64\" "
               "format=\"mp4\"/></profileList></xml>");
    ASSERT_EQ(Run({"--list-profiles"}), 0) << stderr_text;
    EXPECT_NE(stdout_text.find("  Tom & Jerry \"QCIF\"  (own)\n"), std::string::npos) << stdout_text;
    // The references are decoded, so the plain text finds the profile. clip.mp4 exists already, so
    // the output is clip_2.mp4.
    ASSERT_EQ(Run({"--profile", "Tom & Jerry \"QCIF\"", "--output", out.Path(), clip}), 0) << stderr_text;
    ASSERT_EQ(probe_media_file(out / "clip_2.mp4", info), 1);
    EXPECT_EQ(info.width, 176);

    // A damaged file is set aside with a word on standard error; the shipped profiles still serve.
    home.Touch(".config/Quillon/profiles.xml", "<xml><profileList><profile name=");
    // For a truncated file, the listing still exits 0, the file is renamed with a ".damaged"
    // suffix, and no own profile is listed.
    ASSERT_EQ(Run({"--list-profiles"}), 0);
    EXPECT_NE(stderr_text.find("set aside"), std::string::npos) << stderr_text;
    EXPECT_EQ(Count(stdout_text, "(own)"), 0);
    EXPECT_NE(stdout_text.find("Zune HD"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(home / ".config/Quillon/profiles.xml.damaged"));
}

TEST_F(BatchCommandTest, MistakesAreRefusedBeforeAnythingIsWritten) {
    const std::string clip = Clip("clip.avi");
    struct Case {
        std::vector<std::string> arguments;
        const char* message;
    };
    // Each usage mistake must exit with code 2 and print its message on stderr.
    const std::vector<Case> cases = {
        {{}, "no file to convert"},
        {{"--bogus", clip}, "unknown option --bogus"},
        {{"--from", "ten", clip}, "--from needs a number of seconds"},
        {{"--from", "20", "--to", "10", clip}, "--to must lie after --from"},
        {{"--profile", "999", clip}, "no profile 999"},
        {{"--set", "vcodec=Theora", clip}, "no item Theora"},
        {{"--set", "colour=red", clip}, "no setting list colour"},
        {{"--profile", "1", "--set", "vcodec=WMV", clip}, "--set works only with --profile 0"},
        {{"--jobs", "0", clip}, "--jobs needs auto or a number from 1 to 64, not 0"},
        {{"--jobs", "65", clip}, "--jobs needs auto or a number from 1 to 64, not 65"},
        {{"--jobs", "two", clip}, "--jobs needs auto or a number"},
        {{"--jobs", "-1", clip}, "--jobs needs auto or a number"},
        {{clip, "--jobs"}, "--jobs needs a value"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments = c.arguments;
        // An existing output folder goes first in each case, so the refusal comes from the case's
        // own arguments.
        arguments.insert(arguments.begin(), {"--output", out.Path()});
        EXPECT_EQ(Run(arguments), 2) << c.message;
        EXPECT_NE(stderr_text.find(c.message), std::string::npos) << stderr_text;
    }
    // A missing output folder is a run failure with code 1, not a usage mistake. out is still
    // empty afterwards, so no refused run wrote anything.
    EXPECT_EQ(Run({"--output", out / "missing", clip}), 1);
    EXPECT_NE(stderr_text.find("does not exist"), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_empty(out.Path()));
}

TEST_F(BatchCommandTest, CtrlCStopsTheCurrentFileAndStartsNoOther) {
    const std::string longer = Clip("longer.avi", 30.0);
    const std::string next = Clip("next.avi");
    // --jobs 1 keeps next.avi waiting while longer.avi converts.
    const pid_t pid = Start({"--jobs", "1", "--output", out.Path(), longer, next});
    // Wait until the first output is being written, then press Ctrl-C.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    std::error_code error;
    while (std::chrono::steady_clock::now() < deadline &&
           !(std::filesystem::exists(out / "longer.mp4") &&
             std::filesystem::file_size(out / "longer.mp4", error) > 0))
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    kill(pid, SIGINT);
    // 130 is 128 plus SIGINT's number, 2.
    EXPECT_EQ(Wait(pid), 130) << stderr_text << stdout_text;
    EXPECT_TRUE(std::filesystem::is_regular_file(out / "longer.mp4"));
    EXPECT_FALSE(std::filesystem::exists(out / "next.mp4"));
    EXPECT_NE(stdout_text.find("Stopped"), std::string::npos) << stdout_text;
    // What was written up to the stop is a file the engine reads again, shorter than the source.
    MediaInfo info;
    // The cut output still probes, and it lasts more than 0 and less than the source's 30 seconds.
    ASSERT_EQ(probe_media_file(out / "longer.mp4", info), 1);
    EXPECT_GT(info.duration, 0.0f);
    EXPECT_LT(info.duration, 30.0f);
}

// The engine children the command runs now: its own children other than the generator's.
std::vector<pid_t> ChildrenOf(pid_t pid) {
    std::vector<pid_t> children;
    // Reads the kernel's space-separated list of the main thread's children. The loop stops at the
    // end of the list or on a read failure, so an unopened file gives an empty vector.
    std::ifstream list("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
    for (pid_t child = 0; list >> child;)
        children.push_back(child);
    return children;
}

// Waits until the outputs `names` in `folder` hold something; false when that does not happen in two minutes.
bool WaitForOutputs(const TempFolder& folder, const std::vector<std::string>& names) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    std::error_code error;
    while (std::chrono::steady_clock::now() < deadline) {
        bool all = true;
        for (const std::string& name : names)
            all = all && std::filesystem::exists(folder / name) && std::filesystem::file_size(folder / name, error) > 0;
        if (all) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

TEST_F(BatchCommandTest, SeveralFilesConvertAtOnceAndCtrlCStopsEachWithAFileThatPlays) {
    const std::string first = Clip("first.avi", 30.0);
    const std::string second = Clip("second.avi", 30.0);
    const std::string waiting = Clip("waiting.avi");
    const pid_t pid = Start({"--jobs", "2", "--output", out.Path(), first, second, waiting});
    ASSERT_TRUE(WaitForOutputs(out, {"first.mp4", "second.mp4"}));
    // With --jobs 2, exactly two engine children run while the third file waits.
    EXPECT_EQ(ChildrenOf(pid).size(), 2u);
    kill(pid, SIGINT);
    EXPECT_EQ(Wait(pid), 130) << stderr_text << stdout_text;
    // Both running files are reported as stopped, and the waiting one is never started.
    EXPECT_EQ(Count(stdout_text, "Stopped        "), 2) << stdout_text;
    EXPECT_FALSE(std::filesystem::exists(out / "waiting.mp4"));
    for (const char* name : {"first.mp4", "second.mp4"}) {
        MediaInfo info;
        ASSERT_EQ(probe_media_file(out / name, info), 1) << name;
        EXPECT_GT(info.duration, 0.0f) << name;
        EXPECT_LT(info.duration, 30.0f) << name;
    }
}

TEST_F(BatchCommandTest, AChildKilledByHandFailsItsFileOnlyAndTheExitCodeSaysSo) {
    const std::string victim = Clip("victim.avi", 30.0);
    const std::string other = Clip("other.avi", 2.0);
    const pid_t pid = Start({"--jobs", "2", "--output", out.Path(), victim, other});
    ASSERT_TRUE(WaitForOutputs(out, {"victim.mp4"}));
    pid_t converting_victim = 0;
    // The cmdline file holds the arguments separated by NUL bytes, and a find over the whole text
    // matches the source name among them.
    for (const pid_t child : ChildrenOf(pid))
        if (ReadAll("/proc/" + std::to_string(child) + "/cmdline").find("victim.avi") != std::string::npos)
            converting_victim = child;
    ASSERT_GT(converting_victim, 0);
    // Only this child is killed; the other keeps converting.
    kill(converting_victim, SIGKILL);
    // Exit 1: one file failed, and the command was not stopped as a whole.
    EXPECT_EQ(Wait(pid), 1) << stderr_text << stdout_text;
    EXPECT_NE(stdout_text.find("Failed         " + victim), std::string::npos) << stdout_text;
    EXPECT_NE(stdout_text.find("Finished       " + other), std::string::npos) << stdout_text;
    EXPECT_NE(stderr_text.find("The converter stopped unexpectedly (signal 9)"), std::string::npos)
        << stderr_text;
}

// A second Ctrl-C ends the command at once, without waiting for a child that has not finished its file
// (held here while it completes it), and still prints the summary: the file it cut is named as cut, the one
// waiting as not converted.
TEST_F(BatchCommandTest, ASecondCtrlCEndsAtOnceAndTheSummaryNamesTheFileItCut) {
    const std::string longer = Clip("longer.avi", 30.0);
    const std::string next = Clip("next.avi");
    const pid_t pid = Start({"--jobs", "1", "--output", out.Path(), longer, next});
    ASSERT_TRUE(WaitForOutputs(out, {"longer.mp4"}));
    const std::vector<pid_t> children = ChildrenOf(pid);
    ASSERT_EQ(children.size(), 1u);
    kill(pid, SIGINT);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Polls until the command prints the hint for a second Ctrl-C, which shows the first one was
    // handled.
    while (std::chrono::steady_clock::now() < deadline &&
           ReadAll(home / "stdout").find("a second Ctrl-C ends at once") == std::string::npos)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    // SIGSTOP freezes the child so it cannot finish its file. The second SIGINT must then end the
    // command without waiting for it.
    kill(children[0], SIGSTOP);
    kill(pid, SIGINT);
    EXPECT_EQ(Wait(pid), 130) << stderr_text << stdout_text;
    EXPECT_NE(stdout_text.find("Cut            " + longer + " -> " + (out / "longer.mp4") +
                               " (cut by Ctrl-C; it may not play)\n"),
              std::string::npos)
        << stdout_text;
    // next.avi was never started, so it is listed as not converted.
    EXPECT_NE(stdout_text.find("Not converted  " + next + "\n"), std::string::npos) << stdout_text;
    EXPECT_FALSE(std::filesystem::exists(out / "next.mp4"));
}

TEST_F(BatchCommandTest, ARealMediaFileIsPreconvertedAndItsRangeConverted) {
    const std::string clip = RealMediaClip("clip.rm", 4, 160, 120);
    // From 1 to 3.5 seconds is 2.5 seconds; the duration check allows 0.15 either way.
    ASSERT_EQ(Run({"--output", out.Path(), "--from", "1", "--to", "3.5", clip}), 0)
        << stderr_text << stdout_text;
    // The first half's line, then the finished task.
    EXPECT_NE(stdout_text.find("[1/1] clip.rm  0.00%    Remain Time:"), std::string::npos) << stdout_text;
    EXPECT_NE(stdout_text.find("[1/1] clip.rm -> clip.mp4  Finished"), std::string::npos) << stdout_text;
    MediaInfo info;
    ASSERT_EQ(probe_media_file(out / "clip.mp4", info), 1);
    EXPECT_NEAR(info.duration, 2.5, 0.15);
    // The pre-conversion's intermediate is removed once the task finishes.
    EXPECT_TRUE(Intermediates().empty()) << testing::PrintToString(Intermediates());
}

TEST_F(BatchCommandTest, NoIntermediateOutlivesCtrlCOrAKilledCommand) {
    const std::string clip = RealMediaClip("long.rm", 30, 640, 480);
    const std::string next = Clip("next.avi");

    // Ctrl-C during the pre-conversion: the task stops, nothing of it stays. One at a time, so the next task
    // has not started either.
    pid_t pid = Start({"--jobs", "1", "--output", out.Path(), clip, next});
    ASSERT_FALSE(WaitForIntermediate().empty());
    kill(pid, SIGINT);
    EXPECT_EQ(Wait(pid), 130) << stderr_text << stdout_text;
    EXPECT_NE(stdout_text.find("Stopped        " + clip), std::string::npos) << stdout_text;
    EXPECT_TRUE(Intermediates().empty());
    // out is empty: the RealMedia task had not reached its output, and the next task never
    // started.
    EXPECT_TRUE(std::filesystem::is_empty(out.Path()));

    // A command killed outright: its engine program ends with it, and the next start removes the file.
    pid = Start({"--output", out.Path(), clip});
    const std::filesystem::path left = WaitForIntermediate();
    ASSERT_FALSE(left.empty());
    kill(pid, SIGKILL);
    // WaitForExit reports a death by signal as 128 plus the signal number.
    EXPECT_EQ(Wait(pid), 128 + SIGKILL);
    // Two sizes taken 700 ms apart, after a first 300 ms pause, must match, which shows the engine
    // program has stopped writing.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::error_code error;
    const auto size = std::filesystem::file_size(left, error);
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    EXPECT_EQ(std::filesystem::file_size(left, error), size) << "the engine program wrote on";

    // A fresh run on another file removes the leftover intermediate together with its folder.
    ASSERT_EQ(Run({"--output", out.Path(), next}), 0) << stderr_text << stdout_text;
    EXPECT_TRUE(Intermediates().empty());
    EXPECT_FALSE(std::filesystem::exists(left.parent_path()));
}

} // namespace
