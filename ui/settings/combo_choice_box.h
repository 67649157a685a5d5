// A drop-down list of the window as the profile and choice-list code sees it: a QComboBox that cannot be
// edited, read and filled through ChoiceBox. Its text is never cut off mid-letter: too long, it ends with
// "..." and the whole text is its tooltip; the opened list is as wide as its longest item.
#pragma once

#include "profiles/choice_box.h"

#include <QComboBox>

#include <string>
#include <vector>

class ComboChoiceBox : public QComboBox, public ChoiceBox {
    Q_OBJECT
  public:
    explicit ComboChoiceBox(QWidget* parent = nullptr);

    void Clear() override;
    void AddItem(const std::string& text) override;
    // A line after the items so far, which takes no index: the items keep the indexes ChoiceBox gives them
    // (the user's own profiles below the shipped ones).
    void AddSeparator();
    // The index of the item whose text is `text`, or -1.
    int FindItem(const std::string& text) const;
    int ItemCount() const override;
    std::string ItemText(int index) const override;
    int SelectedIndex() const override;
    void SetSelectedIndex(int index) override;
    bool IsEnabled() const override;
    void SetEnabled(bool enabled) override;

    // Shows `text` in the box with no item selected: a value none of the items holds (a profile's).
    void ShowText(const std::string& text);
    // The text the box shows: the selected item's, else the text ShowText gave.
    QString ShownText() const;
    // The shown text as painted: runs of blanks (the lists' own alignment padding) made one, and an ending
    // "..." where the box is too narrow for it; the whole text is then the box's tooltip.
    QString PaintedText() const;

  protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showPopup() override;

  private:
    // The list row of item `index`, and the item of a list row (-1 for a separator or none).
    int RowOf(int index) const;
    int IndexOf(int row) const;

    std::vector<int> m_separator_rows; // ascending
};

// Fills `box` with `names` as the profile box lists them: the user's own choices first, the shipped profiles
// (`shipped_count` of them), then a line and the user's own profiles.
void FillProfileBox(ComboChoiceBox& box, const std::vector<std::string>& names, int shipped_count);
