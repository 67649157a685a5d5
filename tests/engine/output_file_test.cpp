// The existing-file question for local names that look like addresses: a colon inside a path does not make
// it a network address, so such a file is never replaced without an answer.
#include "engine_test_support.h"
#include "media_fixture.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

using namespace engine_test;

// Standard input from /dev/null for the life of the object: the question is answered "no" at once.
class NoAnswers {
  public:
    NoAnswers() : saved_(dup(0)) {
        const int null_input = open("/dev/null", O_RDONLY);
        dup2(null_input, 0);
        close(null_input);
    }
    ~NoAnswers() {
        dup2(saved_, 0);
        close(saved_);
    }
    NoAnswers(const NoAnswers&) = delete;
    NoAnswers& operator=(const NoAnswers&) = delete;

  private:
    int saved_;
};

std::string first_line(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

TEST(OutputFileNames, ExistingLocalFileWithAColonIsNotOverwrittenWithoutAnAnswer) {
    TempDir dir;
    // Paths with a folder part: whatever follows, the library opens them as local files.
    for (const std::string& name : {dir.file("clip: part 1.mp4"), dir.file("x:y.mp4")}) {
        std::ofstream(name) << "keep me";
        NoAnswers no;
        ParsedRun run;
        const std::string errors = run.parse_capturing({"-an", name});
        EXPECT_NE(errors.find("already exists"), std::string::npos) << name << ": " << errors;
        ASSERT_EQ(engine.output_files.size(), 1u);
        EXPECT_EQ(engine.output_files[0].file_opened, 0) << name;
        EXPECT_EQ(first_line(name), "keep me") << name;
        std::filesystem::remove(name);
    }
}

// A new local file with a colon in its path that a failed run created is removed again, as any other.
TEST(OutputFileNames, CreatedFileWithAColonIsRemovedWhenTheRunFails) {
    TempDir dir;
    const std::string name = dir.file("clip: part 1.mp4");
    ParsedRun run;
    run.parse({"-an", name});
    ASSERT_EQ(engine.output_files.size(), 1u);
    ASSERT_EQ(engine.output_files[0].file_opened, 1);
    ASSERT_TRUE(std::filesystem::exists(name));
    discard_created_outputs();
    EXPECT_FALSE(std::filesystem::exists(name));
}

// An output that is one of the run's inputs (even spelt another way) is refused, -y or not: writing it would
// destroy the source while it is read.
TEST(OutputFileNames, AnInputIsNeverTheOutput) {
    TempDir dir;
    const std::string source = dir.file("source.avi");
    const std::string shared = avi_clip();
    ASSERT_FALSE(shared.empty());
    std::filesystem::copy_file(shared, source);
    const auto size = std::filesystem::file_size(source);
    std::filesystem::create_directory(dir.file("sub"));
    for (const std::string& output : {source, dir.file("sub/../source.avi")}) {
        ParsedRun run;
        const std::string errors = run.parse_capturing({"-y", "-i", source, output});
        EXPECT_NE(errors.find("is also an input file"), std::string::npos) << errors;
        ASSERT_EQ(engine.output_files.size(), 1u);
        EXPECT_EQ(engine.output_files[0].file_opened, 0);
        EXPECT_EQ(std::filesystem::file_size(source), size);
    }
    // The whole run fails and the source stays as it was.
    EXPECT_EQ(run_engine({"-y", "-i", source, source}), 1);
    EXPECT_EQ(std::filesystem::file_size(source), size);
}

// A failed run removes only what it created: a link the user made (pointing to a file not there yet) stays.
TEST(OutputFileNames, LinkThatExistedIsNotRemovedWhenTheRunFails) {
    TempDir dir;
    const std::string link = dir.file("out.mp4");
    std::filesystem::create_symlink(dir.file("target.mp4"), link);
    ParsedRun run;
    run.parse({"-y", "-an", link});
    ASSERT_EQ(engine.output_files.size(), 1u);
    discard_created_outputs();
    EXPECT_TRUE(std::filesystem::is_symlink(std::filesystem::symlink_status(link)));
}

} // namespace
