/*
 * Checks ComboChoiceBox's index rules and that its reads follow what the user picks. SelectedIndex
 * is -1 on an empty box and 0 once items exist, and any index outside 0 to ItemCount-1 gives empty
 * text or no selection.
 */
#include "ui/settings/combo_choice_box.h"

#include <gtest/gtest.h>

#include <QTest>

namespace {

TEST(ComboChoiceBox, KeepsTheChoiceBoxRulesForIndexesOutsideTheList) {
    ComboChoiceBox box;
    EXPECT_EQ(box.SelectedIndex(), -1);
    box.AddItem("128x96  (SQCIF) "); // the blanks are part of the item
    box.AddItem("320x240 (QVGA)");
    EXPECT_EQ(box.ItemCount(), 2);
    EXPECT_EQ(box.SelectedIndex(), 0); // a filled combo box shows its first item
    EXPECT_EQ(box.ItemText(0), "128x96  (SQCIF) ");
    // Reading past either end gives an empty string rather than failing: with two items, index 2
    // and index -1 both read as "".
    EXPECT_EQ(box.ItemText(2), "");
    EXPECT_EQ(box.ItemText(-1), "");

    box.SetSelectedIndex(1);
    EXPECT_EQ(box.CurrentText(), "320x240 (QVGA)");
    // An index past the end (7 with two items) clears the selection to -1 rather than clamping it
    // to the last item.
    box.SetSelectedIndex(7);
    EXPECT_EQ(box.SelectedIndex(), -1);
    EXPECT_EQ(box.CurrentText(), "");

    box.Clear();
    EXPECT_EQ(box.ItemCount(), 0);
    EXPECT_EQ(box.SelectedIndex(), -1);
}

TEST(ComboChoiceBox, AUserPickIsWhatTheCodeReads) {
    ComboChoiceBox box;
    for (const char* item : {"MPEG4", "H.264"})
        box.AddItem(item);
    box.SetSelectedIndex(0);
    // The box must be shown and focused so that QTest's key clicks reach it.
    box.show();
    box.setFocus();
    QTest::keyClick(&box, Qt::Key_Down);
    EXPECT_EQ(box.SelectedIndex(), 1);
    box.SetEnabled(false);
    EXPECT_FALSE(box.IsEnabled());
    // Once the box is disabled it ignores the key, so the selection stays at 1.
    QTest::keyClick(&box, Qt::Key_Up);
    EXPECT_EQ(box.SelectedIndex(), 1);
}

} // namespace
