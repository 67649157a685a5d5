/*
 * Tests the code that fills choice boxes. FillChoiceBox splits a semicolon list from a named
 * element under datalist/zune, and FillProfileBox lists profile siblings after the custom entry.
 * Setting boxes are enabled or disabled by the profile selection, and the MemoryChoiceBox and
 * setting-list helpers are checked too. Fill starts each box with two built-in items and item 1
 * selected, so a case that leaves the box untouched shows exactly those.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "profiles/choice_lists.h"
#include "profiles/memory_choice_box.h"
#include "profiles/setting_boxes.h"

namespace {

using Items = std::vector<std::string>;

void ParseQuietly(XmlDocument& document, const std::string& text) {
    testing::internal::CaptureStdout();
    document.Parse(text.data(), text.size());
    testing::internal::GetCapturedStdout();
}

struct FilledBox {
    Items items;
    int selected;
};

FilledBox Fill(const std::string& list_element) {
    XmlDocument choices;
    ParseQuietly(choices, "<xml><datalist><zune>" + list_element + "</zune></datalist></xml>");
    MemoryChoiceBox box({"built", "in"});
    box.SetSelectedIndex(1);
    FillChoiceBox(choices, "vsize", box);
    return {box.Items(), box.SelectedIndex()};
}

TEST(FillChoiceBox, SplitsTheListAndSelectsTheDefault) {
    struct Case {
        const char* element;
        Items items;
        int selected;
    };
    // default is read by the leading-digits rule, so "2nd" gives 2. An index outside the list,
    // negative or too large, leaves nothing selected, and items keep their spaces.
    const Case cases[] = {
        {"<vsize default=\"1\">a;b;c</vsize>", {"a", "b", "c"}, 1},
        {"<vsize default=\"0\">a;b;</vsize>", {"a", "b", ""}, 0},    // the piece after the last ';'
        {"<vsize default=\"7\">a;b;c</vsize>", {"a", "b", "c"}, -1}, // outside the list: no selection
        {"<vsize default=\"-1\">a;b</vsize>", {"a", "b"}, -1},
        {"<vsize>a;b</vsize>", {"a", "b"}, 0},                        // no default: item 0
        {"<vsize default=\"2nd\">a;b;c</vsize>", {"a", "b", "c"}, 2}, // leading digits
        {"<vsize default=\"0\">320x240 (QVGA) ;  29.97 fps</vsize>", {"320x240 (QVGA) ", "  29.97 fps"}, 0},
        {"<vsize default=\"0\">only</vsize>", {"only"}, 0},
        // missing list or empty text: the box keeps its items and selection
        {"<vcodec default=\"0\">a;b</vcodec>", {"built", "in"}, 1},
        {"<vsize default=\"0\"></vsize>", {"built", "in"}, 1},
        {"<vsize default=\"0\"/>", {"built", "in"}, 1},
    };
    for (const Case& c : cases) {
        FilledBox box = Fill(c.element);
        EXPECT_EQ(box.items, c.items) << c.element;
        EXPECT_EQ(box.selected, c.selected) << c.element;
    }
}

TEST(FillChoiceBox, ATextLongerThanTheBufferIsCut) {
    // A single item longer than the list buffer is cut to kChoiceListTextSize - 1 characters.
    std::string long_list(kChoiceListTextSize + 100, 'x');
    FilledBox box = Fill("<vsize>" + long_list + "</vsize>");
    ASSERT_EQ(box.items.size(), 1u);
    EXPECT_EQ(box.items[0].size(), static_cast<std::size_t>(kChoiceListTextSize - 1));
}

TEST(FillProfileBox, ListsEverySiblingAfterTheCustomEntry) {
    XmlDocument profiles;
    ParseQuietly(profiles,
                 "<xml><profileList><profile name=\"A\"/><profile/><other name=\"C\"/></profileList></xml>");
    profiles.ResetCursor();
    // The stale item is replaced: the custom entry comes first, then each child of profileList by
    // its name attribute (empty when absent), with item 0 selected.
    MemoryChoiceBox box({"stale"});
    FillProfileBox(profiles, box);
    EXPECT_EQ(box.Items(), (Items{kCustomProfileName, "A", "", "C"}));
    EXPECT_EQ(box.SelectedIndex(), 0);
}

TEST(FillProfileBox, WithoutProfilesTheBoxIsLeftAlone) {
    // An empty profileList, no text at all and text cut off after the opening tags must each leave
    // the box empty with nothing selected.
    for (const char* text : {"<xml><profileList></profileList></xml>", "", "<xml><profileList>"}) {
        XmlDocument profiles;
        ParseQuietly(profiles, text);
        profiles.ResetCursor();
        MemoryChoiceBox box;
        FillProfileBox(profiles, box);
        EXPECT_EQ(box.ItemCount(), 0) << text;
        EXPECT_EQ(box.SelectedIndex(), -1) << text;
    }
}

TEST(EnableSettingBoxes, FollowsTheProfileSelection) {
    MemorySettingBoxes boxes;
    SettingBoxes view = boxes.View();
    MemoryChoiceBox profile_box({kCustomProfileName, "A"});
    profile_box.SetSelectedIndex(1);
    // Selecting any profile but item 0 disables every setting box. Item 0, the custom entry,
    // enables them all, and EnableSettingBoxes(false) disables them again directly.
    ProfileSelectionChanged(profile_box, view);
    for (SettingList list : AllSettingLists())
        EXPECT_FALSE(boxes[list].IsEnabled()) << SettingListName(list);
    profile_box.SetSelectedIndex(0);
    ProfileSelectionChanged(profile_box, view);
    for (SettingList list : AllSettingLists())
        EXPECT_TRUE(boxes[list].IsEnabled()) << SettingListName(list);
    EnableSettingBoxes(view, false);
    for (SettingList list : AllSettingLists())
        EXPECT_FALSE(boxes[list].IsEnabled()) << SettingListName(list);
}

TEST(MemoryChoiceBox, SelectionAndLookup) {
    // FindItem ignores how many spaces separate words and any spaces at the ends, but it is
    // case-sensitive. Setting an index past the end clears the selection.
    MemoryChoiceBox box({"768   kbps", "1500 kbps", "Stereo"});
    EXPECT_EQ(box.SelectedIndex(), -1);
    EXPECT_EQ(box.CurrentText(), "");
    box.SetSelectedIndex(2);
    EXPECT_EQ(box.CurrentText(), "Stereo");
    box.SetSelectedIndex(3);
    EXPECT_EQ(box.SelectedIndex(), -1);
    EXPECT_EQ(box.FindItem("768 kbps"), 0);
    EXPECT_EQ(box.FindItem(" 1500   kbps "), 1);
    EXPECT_EQ(box.FindItem("stereo"), -1); // case counts
    box.Clear();
    EXPECT_EQ(box.ItemCount(), 0);
    EXPECT_EQ(box.ItemText(0), "");
}

TEST(SettingBoxes, NamesAndBuiltInItems) {
    // Every list name maps back to its list, and an unknown name gives an empty optional.
    for (SettingList list : AllSettingLists())
        EXPECT_EQ(SettingListFromName(SettingListName(list)), list);
    EXPECT_FALSE(SettingListFromName("achannels").has_value());
    EXPECT_EQ(BuiltInItems(SettingList::vsize).size(), 28u);
    EXPECT_EQ(BuiltInItems(SettingList::vsize).front(), "128x96  (SQCIF) ");
    MemorySettingBoxes boxes;
    EXPECT_EQ(boxes[SettingList::acodec].Items(), (Items{"WMV", "MP4"}));
    EXPECT_EQ(boxes[SettingList::acodec].SelectedIndex(), -1);
}

} // namespace
