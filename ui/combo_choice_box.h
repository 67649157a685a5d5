// A drop-down list of the window as the profile and choice-list code sees it: a QComboBox that cannot be
// edited, read and filled through ChoiceBox.
#pragma once

#include "profiles/choice_box.h"

#include <QComboBox>

class ComboChoiceBox : public QComboBox, public ChoiceBox {
    Q_OBJECT
  public:
    explicit ComboChoiceBox(QWidget* parent = nullptr);

    void Clear() override;
    void AddItem(const std::string& text) override;
    int ItemCount() const override;
    std::string ItemText(int index) const override;
    int SelectedIndex() const override;
    void SetSelectedIndex(int index) override;
    bool IsEnabled() const override;
    void SetEnabled(bool enabled) override;
};
