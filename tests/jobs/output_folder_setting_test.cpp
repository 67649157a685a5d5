#include "jobs/settings/output_folder_setting.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <QSettings>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

// Points HOME, the config folder and the toolkit's settings path at a fresh folder for one test, so that
// nothing reads or writes the real user's settings; puts everything back afterwards.
class OutputFolderSettingTest : public ::testing::Test {
  protected:
    TempFolder home;
    std::string config = home / ".config";

    void SetUp() override {
        std::filesystem::create_directories(config);
        Keep("HOME", home.Path());
        Keep("XDG_CONFIG_HOME", config);
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(config));
    }
    void TearDown() override {
        for (const auto& [name, value] : m_saved)
            value ? setenv(name.c_str(), value->c_str(), 1) : unsetenv(name.c_str());
    }

  private:
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;

    void Keep(const std::string& name, const std::string& value) {
        const char* old = std::getenv(name.c_str());
        m_saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        setenv(name.c_str(), value.c_str(), 1);
    }
};

TEST_F(OutputFolderSettingTest, FirstStartOffersTheVideosFolderElseHome) {
    EXPECT_EQ(RememberedOutputFolder(), "");
    EXPECT_EQ(WindowOutputFolder(), home.Path());

    std::filesystem::create_directory(home / "Videos");
    EXPECT_EQ(WindowOutputFolder(), home / "Videos");

    std::filesystem::create_directory(home / "Filme");
    home.Touch(".config/user-dirs.dirs",
               "# written by xdg-user-dirs-update\nXDG_VIDEOS_DIR=\"$HOME/Filme\"\n");
    EXPECT_EQ(DefaultOutputFolder(), home / "Filme");

    // A configured folder that is gone, or the home folder itself (the user-dirs way of saying "none").
    home.Touch(".config/user-dirs.dirs", "XDG_VIDEOS_DIR=\"$HOME/Gone\"\n");
    EXPECT_EQ(DefaultOutputFolder(), home.Path());
    home.Touch(".config/user-dirs.dirs", "XDG_VIDEOS_DIR=\"$HOME/\"\n");
    EXPECT_EQ(DefaultOutputFolder(), home.Path());
}

TEST_F(OutputFolderSettingTest, AnyFolderNameComesBackAsItWasChosen) {
    const std::vector<std::string> folders = {
        "/home/u/My Videos",
        "/home/u/a, b; c",
        "/home/u/\"quoted\" 'too'",
        "/home/u/vid\xc3\xa9os \xe2\x98\xba",
        "/home/u/back\\slash",
        "@/starts/with/at",
        " /padded/ ",
        "/home/u/=equals[1]",
        "/home/u/#hash",
    };
    for (const std::string& folder : folders) {
        ASSERT_TRUE(RememberOutputFolder(folder)) << folder;
        EXPECT_EQ(RememberedOutputFolder(), folder);
        EXPECT_EQ(WindowOutputFolder(), folder);
        // What another reader of the same file, a later start of the program, finds there.
        const QSettings file(QString::fromStdString(config + "/Quillon/Quillon.conf"), QSettings::IniFormat);
        EXPECT_EQ(file.value("Output/Output Folder").toString().toStdString(), folder);
    }
}

TEST_F(OutputFolderSettingTest, AnEmptyRememberedValueMeansNone) {
    std::filesystem::create_directories(config + "/Quillon");
    home.Touch(".config/Quillon/Quillon.conf", "[Output]\nOutput%20Folder=\n");
    EXPECT_EQ(WindowOutputFolder(), home.Path());
}

} // namespace
