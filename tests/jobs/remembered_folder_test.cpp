/*
 * Checks the helpers that find the window's settings file, read its value notation, pull the
 * remembered output folder out of one section of it, and pick a default output folder when none is
 * remembered. Each test is self-contained: paths and homes are passed in as arguments or built in
 * a temporary folder, so nothing depends on the machine running the tests.
 */
#include "jobs/remembered_folder.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

namespace {

// Only an absolute config home is used; a null, empty or relative one falls back to the home
// folder's .config.
TEST(WindowSettingsPath, FollowsTheConfigHome) {
    EXPECT_EQ(WindowSettingsPath("/cfg", "/home/u"), "/cfg/Quillon/Quillon.conf");
    EXPECT_EQ(WindowSettingsPath(nullptr, "/home/u"), "/home/u/.config/Quillon/Quillon.conf");
    EXPECT_EQ(WindowSettingsPath("", "/home/u"), "/home/u/.config/Quillon/Quillon.conf");
    EXPECT_EQ(WindowSettingsPath("relative", "/home/u"), "/home/u/.config/Quillon/Quillon.conf");
}

TEST(UnescapeSettingsValue, ReadsTheSettingsFileNotation) {
    // Each pair maps raw text to its value: outer spaces are trimmed unless quoted, backslash
    // escapes and \x code points are decoded, "@@" gives "@", plain UTF-8 passes through, and a "
    // ;" comment is dropped.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/home/u/Videos", "/home/u/Videos"},
        {" /home/u/Videos ", "/home/u/Videos"},
        {"\"/home/u/a, b\"", "/home/u/a, b"},
        {"\" /home/u/x \"", " /home/u/x "},
        {"/home/u/back\\\\slash", "/home/u/back\\slash"},
        {"/home/u/quote\\\"d", "/home/u/quote\"d"},
        {"/home/u/tab\\tx", "/home/u/tab\tx"},
        {"/home/u/\\x263a", "/home/u/\xe2\x98\xba"},
        {"@@at", "@at"},
        {"/home/u/vid\xc3\xa9os", "/home/u/vid\xc3\xa9os"},
        {"/a ; comment", "/a"},
    };
    for (const auto& [raw, value] : cases)
        EXPECT_EQ(UnescapeSettingsValue(raw), value) << raw;
}

// Only the key inside [Output] counts; the same key in [General] and [Window] is ignored. "%20" is
// how the key's space is stored.
TEST(ReadRememberedOutputFolder, FindsTheKeyInItsSection) {
    TempFolder config;
    const std::string path = config.Touch("Quillon.conf", "[General]\n"
                                                          "Output%20Folder=/wrong\n"
                                                          "\n"
                                                          "[Output]\n"
                                                          "Other=1\n"
                                                          "Output%20Folder=\"/home/u/My Videos, 2\"\n"
                                                          "[Window]\n"
                                                          "Output%20Folder=/wrong/too\n");
    EXPECT_EQ(ReadRememberedOutputFolder(path), "/home/u/My Videos, 2");

    // An empty value, a missing key and a missing file all give no folder, not an empty one.
    EXPECT_EQ(ReadRememberedOutputFolder(config.Touch("empty.conf", "[Output]\nOutput%20Folder=\n")),
              std::nullopt);
    EXPECT_EQ(ReadRememberedOutputFolder(config.Touch("other.conf", "[Output]\nFolder=/x\n")), std::nullopt);
    EXPECT_EQ(ReadRememberedOutputFolder(config / "absent.conf"), std::nullopt);
}

// The fallback order is the user-dirs videos folder if it exists, then a Videos folder, then the
// home folder itself.
TEST(DefaultOutputFolder, VideosFolderElseHome) {
    TempFolder home;
    const std::string config = home / ".config";
    std::filesystem::create_directories(config);
    EXPECT_EQ(DefaultOutputFolder(config.c_str(), home.Path().c_str()), home.Path());

    std::filesystem::create_directory(home / "Videos");
    EXPECT_EQ(DefaultOutputFolder(config.c_str(), home.Path().c_str()), home / "Videos");

    std::filesystem::create_directory(home / "Filme");
    home.Touch(".config/user-dirs.dirs",
               "# written by xdg-user-dirs-update\nXDG_VIDEOS_DIR=\"$HOME/Filme\"\n");
    EXPECT_EQ(DefaultOutputFolder(config.c_str(), home.Path().c_str()), home / "Filme");

    // A configured folder that does not exist falls back to the usual one.
    home.Touch(".config/user-dirs.dirs", "XDG_VIDEOS_DIR=\"$HOME/Gone\"\n");
    EXPECT_EQ(DefaultOutputFolder(config.c_str(), home.Path().c_str()), home / "Videos");
}

} // namespace
