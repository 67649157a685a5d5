// A ChoiceBox held in memory: the setting boxes of the batch command, and the tests' boxes.
#pragma once

#include <string>
#include <vector>

#include "profiles/choice_box.h"

class MemoryChoiceBox : public ChoiceBox {
  public:
    MemoryChoiceBox() = default;
    // A box holding items, with no selection.
    explicit MemoryChoiceBox(std::vector<std::string> items) : m_items(std::move(items)) {}

    void Clear() override;
    void AddItem(const std::string& text) override;
    int ItemCount() const override;
    std::string ItemText(int index) const override;
    int SelectedIndex() const override { return m_selected; }
    void SetSelectedIndex(int index) override;
    bool IsEnabled() const override { return m_enabled; }
    void SetEnabled(bool enabled) override { m_enabled = enabled; }

    // Index of the first item equal to text once both have their end blanks removed and inner runs of blanks
    // made one space; -1 when none is. Lets a user name an item ("768 kbps" for "768   kbps") without
    // padding.
    int FindItem(const std::string& text) const;
    // Every item, in order.
    const std::vector<std::string>& Items() const { return m_items; }

  private:
    std::vector<std::string> m_items;
    int m_selected = -1;
    bool m_enabled = true;
};
