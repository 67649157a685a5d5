// The setting boxes of the custom settings (the designed ten and Encoder speed), named by their choice lists.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "profiles/memory_choice_box.h"

// The choice lists in the order the boxes are filled.
enum class SettingList {
    vcodec,
    vsize,
    framerate,
    vbitrate,
    aspect,
    acodec,
    achannel,
    abitrate,
    asample,
    avolume,
    vspeed // Encoder speed: after the designed ten, so that their numbers stay
};
inline constexpr int kSettingListCount = 11;

// Every list, in filling order.
const std::array<SettingList, kSettingListCount>& AllSettingLists();
// The list's element name in the choice-list file ("vcodec", "vsize", ..., "avolume", "vspeed").
const char* SettingListName(SettingList list);
// The list whose element name is name, if any.
std::optional<SettingList> SettingListFromName(std::string_view name);
// The items a box holds before the choice-list file replaces them.
const std::vector<std::string>& BuiltInItems(SettingList list);

// Non-owning views of the boxes; every pointer must be set before use.
struct SettingBoxes {
    std::array<ChoiceBox*, kSettingListCount> boxes{};

    ChoiceBox& operator[](SettingList list) const { return *boxes[static_cast<std::size_t>(list)]; }
};

// In-memory boxes, one per list, holding their built-in items with no selection, as the window's boxes start.
class MemorySettingBoxes {
  public:
    MemorySettingBoxes();
    MemorySettingBoxes(const MemorySettingBoxes&) = delete;
    MemorySettingBoxes& operator=(const MemorySettingBoxes&) = delete;

    MemoryChoiceBox& operator[](SettingList list) { return m_boxes[static_cast<std::size_t>(list)]; }
    const MemoryChoiceBox& operator[](SettingList list) const {
        return m_boxes[static_cast<std::size_t>(list)];
    }
    // Views of these boxes, valid as long as this object.
    SettingBoxes View();

  private:
    std::array<MemoryChoiceBox, kSettingListCount> m_boxes;
};
