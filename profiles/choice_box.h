// The drop-down list the profile and choice-list code fills and reads: the window's combo boxes implement it,
// and so does MemoryChoiceBox for the batch command and the tests.
#pragma once

#include <string>

class ChoiceBox {
  public:
    virtual ~ChoiceBox() = default;

    // Removes every item; no item is selected afterwards.
    virtual void Clear() = 0;
    // Appends text as the last item.
    virtual void AddItem(const std::string& text) = 0;
    // Number of items.
    virtual int ItemCount() const = 0;
    // The text of item index, empty when index is outside the list.
    virtual std::string ItemText(int index) const = 0;
    // Index of the selected item, -1 when none is selected.
    virtual int SelectedIndex() const = 0;
    // Selects item index; an index outside the list leaves no item selected.
    virtual void SetSelectedIndex(int index) = 0;
    // The selected item's text, empty when none is selected.
    virtual std::string CurrentText() const { return ItemText(SelectedIndex()); }
    virtual bool IsEnabled() const = 0;
    virtual void SetEnabled(bool enabled) = 0;
};
