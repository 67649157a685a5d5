/*
 * Names the eleven setting lists and supplies each box's built-in items, plus in-memory boxes that
 * start with them. Every table here is indexed by the SettingList value, so kNames, the order in
 * AllSettingLists and the outer array of BuiltInItems must all follow the enum's order.
 * SettingListFromName searches by name through the same tables.
 */
#include "profiles/setting_boxes.h"

namespace {

// Element names are kept in enum order: SettingListName(SettingList::aspect) reads kNames[4],
// which is "aspect".
constexpr std::array<const char*, kSettingListCount> kNames = {"vcodec",  "vsize",  "framerate", "vbitrate",
                                                               "aspect",  "acodec", "achannel",  "abitrate",
                                                               "asample", "avolume", "vspeed"};

} // namespace

const std::array<SettingList, kSettingListCount>& AllSettingLists() {
    static const std::array<SettingList, kSettingListCount> lists = {
        SettingList::vcodec,  SettingList::vsize,  SettingList::framerate, SettingList::vbitrate,
        SettingList::aspect,  SettingList::acodec, SettingList::achannel,  SettingList::abitrate,
        SettingList::asample, SettingList::avolume, SettingList::vspeed};
    return lists;
}

const char* SettingListName(SettingList list) {
    return kNames[static_cast<std::size_t>(list)];
}

// Does a linear search over the eleven names with an exact comparison, so an unknown name, or one
// in a different case, gives nullopt.
std::optional<SettingList> SettingListFromName(std::string_view name) {
    for (SettingList list : AllSettingLists())
        if (name == SettingListName(list)) return list;
    return std::nullopt;
}

// The table is built once, on the first call, and the returned reference stays valid for the rest
// of the program.
const std::vector<std::string>& BuiltInItems(SettingList list) {
    // The blanks inside and after the texts are part of the items.
    static const std::array<std::vector<std::string>, kSettingListCount> items = {{
        {"MPEG4", "H.264"},
        {"128x96  (SQCIF) ", "176x144 (QCIF)",   "352x288 (CIF)",      "704x576 (4CIF)", "160x120 (QQVGA)",
         "320x200 (CGA)",    "320x240 (QVGA)",   "640x480 (VGA)",      "800x600 (SVGA)", "1024x768 (XGA)",
         "1600x1200 (UXGA)", "368x208 (PSP1)",   "480x272 (PSP2)",     "720x480 (PSP3)", "480x320 (IPHONE)",
         "852x480 (hd480)",  "1280x720 (hd720)", "1920x1080 (hd1080)", "176x120",        "240x176 ",
         "320x176",          "400x192",          "640x350 ",           "1280x1024",      "1366x768 ",
         "1600x1024",        "1920x1200",        "2048x1536"},
        {"Original", "14.985  fps", "23.976  fps", "25  fps", "29.97    fps"},
        {"128   kbps", "192   kbps", "256   kbps ", "384   kbps", "512   kbps", "576   kbps", "640   kbps",
         "768   kbps", "1500 kbps"},
        {"Original", "4:3", "16:9"},
        {"WMV", "MP4"},
        {"Mono", "Stereo"},
        {"32     kbps", "48     kbps", "64     kbps", "80     kbps", "96     kbps", "128   kbps"},
        {"Original", "24000  Hz", "44100  Hz", "48000  Hz"},
        {"50%", "100%", "150%", "200%", "250%", "300%", "350%", "400%"},
        {"Faster", "Balanced", "Better quality"},
    }};
    return items[static_cast<std::size_t>(list)];
}

// Each box starts with a copy of its built-in items, ready for the choice-list file to replace
// them.
MemorySettingBoxes::MemorySettingBoxes() {
    for (SettingList list : AllSettingLists())
        (*this)[list] = MemoryChoiceBox(BuiltInItems(list));
}

SettingBoxes MemorySettingBoxes::View() {
    SettingBoxes view;
    // Sets every one of the eleven pointers, as SettingBoxes requires. Each pointer addresses this
    // object's array, so the view must not outlive this object.
    for (std::size_t i = 0; i < m_boxes.size(); ++i)
        view.boxes[i] = &m_boxes[i];
    return view;
}
