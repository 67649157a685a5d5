/*
 * Adapts a non-editable QComboBox to the ChoiceBox interface: each call forwards to the matching
 * QComboBox call, converting between std::string and QString.
 */
#include "ui/combo_choice_box.h"

ComboChoiceBox::ComboChoiceBox(QWidget* parent) : QComboBox(parent) {
    setEditable(false);
}

void ComboChoiceBox::Clear() {
    clear();
}

void ComboChoiceBox::AddItem(const std::string& text) {
    addItem(QString::fromStdString(text));
}

int ComboChoiceBox::ItemCount() const {
    return count();
}

std::string ComboChoiceBox::ItemText(int index) const {
    return index >= 0 && index < count() ? itemText(index).toStdString() : std::string();
}

int ComboChoiceBox::SelectedIndex() const {
    return currentIndex();
}

void ComboChoiceBox::SetSelectedIndex(int index) {
    // An index outside 0 to count()-1 clears the selection: index 5 in a three-item box selects
    // nothing (-1).
    setCurrentIndex(index >= 0 && index < count() ? index : -1);
}

bool ComboChoiceBox::IsEnabled() const {
    return isEnabled();
}

void ComboChoiceBox::SetEnabled(bool enabled) {
    setEnabled(enabled);
}
