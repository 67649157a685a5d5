// Where the programs find their setting folder: beside themselves in the build tree, in ../share/quillon
// once installed.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "profiles/profile_catalog.h"

namespace {

namespace fs = std::filesystem;

// Each test gets a fresh temporary root holding an empty bin folder, which stands in for the
// program folder passed to SettingFolderOf.
class SettingFolderLayout : public testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp replaces the trailing XXXXXX in place, so the pattern must be a writable buffer,
        // and the created folder's name is read back from it.
        std::string pattern = (fs::temp_directory_path() / "quillon-setting-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_root = pattern;
        fs::create_directories(m_root / "bin");
    }
    void TearDown() override {
        std::error_code error;
        // The error_code overload keeps cleanup from throwing if the folder or part of it is
        // already gone.
        fs::remove_all(m_root, error);
    }
    fs::path m_root;
};

TEST_F(SettingFolderLayout, BesideTheProgramWinsOverTheInstalledFolder) {
    struct Case {
        const char* name;
        bool beside, installed;
        fs::path expected; // relative to the root
    };
    const Case cases[] = {
        {"both", true, true, "bin/setting"},
        {"beside only", true, false, "bin/setting"},
        {"installed only", false, true, "share/quillon/setting"},
        {"neither", false, false, "bin/setting"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both candidate folders are removed before each case so one row's layout cannot carry
        // into the next.
        fs::remove_all(m_root / "bin" / "setting");
        fs::remove_all(m_root / "share");
        if (c.beside) fs::create_directories(m_root / "bin" / "setting");
        if (c.installed) fs::create_directories(m_root / "share" / "quillon" / "setting");
        // The beside folder wins whenever it exists; with neither folder present the beside path
        // is still the answer, as the last row shows.
        EXPECT_EQ(SettingFolderOf(m_root / "bin"), m_root / c.expected);
    }
}

TEST_F(SettingFolderLayout, AFileNamedLikeTheFolderIsNotTheFolder) {
    fs::create_directories(m_root / "share" / "quillon" / "setting");
    {
        // A plain file sits where the beside folder would be, so the installed folder must be
        // chosen instead.
        std::FILE* file = std::fopen((m_root / "bin" / "setting").c_str(), "w");
        ASSERT_NE(file, nullptr);
        std::fclose(file);
    }
    EXPECT_EQ(SettingFolderOf(m_root / "bin"), m_root / "share" / "quillon" / "setting");
}

} // namespace
