// The user's own profiles: kept in a file of the shipped profile file's form, read by the same reader, merged
// after the shipped profiles, exported and imported; a damaged file is set aside and never overwritten.
#include "jobs/temp_folder.h"
#include "profiles/memory_choice_box.h"
#include "profiles/own_profiles.h"
#include "profiles/profile_catalog.h"
#include "profiles/xml_entities.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

ProfileCatalog ShippedCatalog() {
    return ProfileCatalog(SettingFolderOf(RunningProgramFolder()));
}

TEST(OwnProfiles, EveryShippedProfileReadsBackTheSameFromItsAttributes) {
    ProfileCatalog catalog = ShippedCatalog();
    const int shipped = catalog.ShippedCount();
    ASSERT_GE(shipped, 11);
    for (int index = 1; index <= shipped; ++index) {
        OutputSettings profile;
        ASSERT_TRUE(catalog.ApplyProfileAt(index, profile));
        OutputSettings back;
        ApplyProfileAttributes(ProfileAttributesOf(profile), back);
        EXPECT_EQ(ProfileAttributesOf(back), ProfileAttributesOf(profile)) << index;
        EXPECT_EQ(back.vcodec, profile.vcodec);
        EXPECT_EQ(back.format, profile.format);
        EXPECT_EQ(back.width, profile.width);
        EXPECT_EQ(back.level, profile.level);
        EXPECT_EQ(back.aspect, profile.aspect);
    }
}

TEST(OwnProfiles, AFileOfOnesOwnRoundTripsMergesAfterTheShippedOnesAndAppliesLikeThem) {
    TempFolder folder;
    OutputSettings phone;
    phone.vcodec = "libx264";
    phone.width = 640;
    phone.height = 360;
    phone.video_bitrate = 900;
    phone.acodec = "libfaac";
    phone.audio_bitrate = 96;
    phone.format = "mp4";
    phone.level = 30;
    // Names a user may type: an apostrophe, brackets, letters beyond ASCII.
    const std::vector<NamedProfile> own = {{"Dad's phone (small, fast)", ProfileAttributesOf(phone)},
                                           {"Küche TV", ProfileAttributesOf(phone)}};
    const std::filesystem::path file = folder / "config/Quillon/profiles.xml";
    ASSERT_EQ(WriteProfileFile(file, own), "");

    const OwnProfilesLoad load = LoadOwnProfiles(file);
    ASSERT_EQ(load.problem, "");
    ASSERT_EQ(load.profiles.size(), 2u);
    EXPECT_EQ(load.profiles[0].name, own[0].name);
    EXPECT_EQ(load.profiles[1].name, own[1].name);
    EXPECT_EQ(load.profiles[0].attributes, own[0].attributes);

    ProfileCatalog catalog = ShippedCatalog();
    const int shipped = catalog.ShippedCount();
    catalog.SetOwnProfiles(load.profiles);
    const std::vector<std::string> names = catalog.ProfileNames();
    ASSERT_EQ(int(names.size()), 1 + shipped + 2);
    EXPECT_EQ(names[size_t(shipped + 1)], own[0].name);
    EXPECT_FALSE(catalog.IsOwnProfile(shipped));
    EXPECT_TRUE(catalog.IsOwnProfile(shipped + 2));
    EXPECT_FALSE(catalog.IsOwnProfile(shipped + 3));

    // Selected in a profile box, one's own profile gives its settings as a shipped one does.
    MemoryChoiceBox profile_box;
    MemorySettingBoxes boxes;
    catalog.FillBoxes(profile_box, boxes.View());
    ASSERT_EQ(profile_box.Items(), names);
    profile_box.SetSelectedIndex(shipped + 1);
    OutputSettings applied;
    catalog.Apply(profile_box, boxes.View(), applied);
    EXPECT_EQ(applied.vcodec, "libx264");
    EXPECT_EQ(applied.width, 640);
    EXPECT_EQ(applied.level, 30);
    EXPECT_EQ(applied.audio_bitrate, 96);
    EXPECT_EQ(applied.format, "mp4");
}

// The characters that would end a value are written as references and read back as themselves; references
// another program wrote read as their characters.
TEST(OwnProfiles, NamesWithReferencesReadAsTheirCharactersAndWriteBackTheSame) {
    const struct {
        const char* written;
        const char* read;
    } references[] = {
        {"Tom &amp; Jerry", "Tom & Jerry"},
        {"&quot;HD&quot; &lt;720&gt;", "\"HD\" <720>"},
        {"Dad&apos;s", "Dad's"},
        {"caf&#233; &#xE9;", "caf\xc3\xa9 \xc3\xa9"},
        {"AT&T; &bogus; & &#0; &#xD800;", "AT&T; &bogus; & &#0; &#xD800;"},
    };
    for (const auto& r : references)
        EXPECT_EQ(XmlDecoded(r.written), r.read) << r.written;

    TempFolder folder;
    const std::filesystem::path file = folder / "profiles.xml";
    const std::vector<NamedProfile> own = {{"Tom & Jerry \"<HD>\"", {{"vcodec", "H.264"}}}};
    ASSERT_EQ(WriteProfileFile(file, own), "");
    const OwnProfilesLoad load = LoadOwnProfiles(file);
    ASSERT_EQ(load.problem, "");
    ASSERT_EQ(load.profiles.size(), 1u);
    EXPECT_EQ(load.profiles[0].name, own[0].name);
}

TEST(OwnProfiles, ADamagedFileIsSetAsideNeverOverwrittenAndTheShippedProfilesStillLoad) {
    TempFolder folder;
    const std::string damaged_text = "<xml><profileList><profile name=\"half";
    const std::filesystem::path file = folder.Touch("profiles.xml", damaged_text);
    folder.Touch("profiles.xml.damaged", "an older one");

    const OwnProfilesLoad load = LoadOwnProfiles(file);
    EXPECT_TRUE(load.profiles.empty());
    EXPECT_NE(load.problem, "");
    EXPECT_TRUE(load.KeepSaving());
    EXPECT_EQ(load.set_aside_path, folder / "profiles.xml.damaged-2");
    EXPECT_EQ(ReadAll(load.set_aside_path), damaged_text);
    EXPECT_EQ(ReadAll(folder / "profiles.xml.damaged"), "an older one");
    EXPECT_FALSE(std::filesystem::exists(file));

    ProfileCatalog catalog = ShippedCatalog();
    catalog.SetOwnProfiles(load.profiles);
    EXPECT_EQ(int(catalog.ProfileNames().size()), 1 + catalog.ShippedCount());

    // A missing file is simply no profile of one's own.
    EXPECT_EQ(LoadOwnProfiles(folder / "none.xml").problem, "");
    // A file of another kind is no profile file for an import.
    std::vector<NamedProfile> imported;
    std::string error;
    EXPECT_FALSE(ReadProfileFile(folder.Touch("other.xml", "<xml><datalist/></xml>"), imported, error));
    EXPECT_EQ(error, "it holds no profile list");
    EXPECT_FALSE(ReadProfileFile(folder.Touch("noise.xml", std::string("\x89PNG\r\n\x1a\n", 8)), imported, error));
}

TEST(OwnProfiles, NamesTakenGetANumberAndBadNamesAreRefused) {
    const std::vector<std::string> taken = {"Customize Zune Setting", "Phone", "Phone (2)", "TV"};
    EXPECT_EQ(FreeProfileName(taken, "Tablet"), "Tablet");
    EXPECT_EQ(FreeProfileName(taken, "TV"), "TV (2)");
    EXPECT_EQ(FreeProfileName(taken, "Phone"), "Phone (3)");

    EXPECT_EQ(ProfileNameProblem(taken, "Tablet"), "");
    EXPECT_NE(ProfileNameProblem(taken, "TV"), "");
    EXPECT_NE(ProfileNameProblem(taken, "Customize Zune Setting"), "");
    EXPECT_NE(ProfileNameProblem(taken, "   "), "");
    EXPECT_NE(ProfileNameProblem(taken, "two\nlines"), "");
    EXPECT_NE(ProfileNameProblem(taken, std::string(201, 'x')), "");
    // What the profile file cannot hold is refused when typed and left out of an imported name.
    EXPECT_NE(ProfileNameProblem(taken, "Tom & Jerry"), "");
    EXPECT_NE(ProfileNameProblem(taken, "say \"hi\""), "");
    EXPECT_EQ(PlainProfileName("  Tom & Jerry <HD> \"x\"  "), "Tom  Jerry HD x");
}

} // namespace
