/*
 * Keeps a ChoiceBox's items in a vector with a selected index that is -1 or inside the list. Typed
 * text is matched against the items through CollapsedBlanks.
 */
#include "profiles/memory_choice_box.h"

#include "profiles/number_text.h"

namespace {

// Blanks inside an item are padding for the window's alignment; a user typing the item collapses them.
std::string CollapsedBlanks(const std::string& text) {
    std::string trimmed = TrimmedText(text);
    std::string result;
    for (char c : trimmed) {
        bool blank = c == ' ' || c == '\t';
        // Trimming first means a run of blanks only ever sits inside the text, so "768 \t kbps"
        // becomes "768 kbps". Inner CR or LF characters are kept as they are.
        if (blank && !result.empty() && result.back() == ' ') continue;
        result.push_back(blank ? ' ' : c);
    }
    return result;
}

} // namespace

void MemoryChoiceBox::Clear() {
    m_items.clear();
    m_selected = -1;
}

void MemoryChoiceBox::AddItem(const std::string& text) {
    m_items.push_back(text);
}

int MemoryChoiceBox::ItemCount() const {
    return static_cast<int>(m_items.size());
}

std::string MemoryChoiceBox::ItemText(int index) const {
    if (index < 0 || index >= ItemCount()) return {};
    return m_items[static_cast<std::size_t>(index)];
}

void MemoryChoiceBox::SetSelectedIndex(int index) {
    // Out-of-range indexes store -1, so SelectedIndex never names a missing item.
    m_selected = index >= 0 && index < ItemCount() ? index : -1;
}

int MemoryChoiceBox::FindItem(const std::string& text) const {
    std::string wanted = CollapsedBlanks(text);
    for (int i = 0; i < ItemCount(); ++i)
        if (CollapsedBlanks(m_items[static_cast<std::size_t>(i)]) == wanted) return i;
    return -1;
}
