// A report list on a shown window with the task list's columns, a palette whose every system colour is
// distinct, and an owner that counts its cell requests and answers through a replaceable function.
#pragma once

#include "shell/report_list_ctrl.h"

#include <QFont>
#include <QImage>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace test_palette {
inline const QColor base(201, 202, 203);
inline const QColor text(11, 12, 13);
inline const QColor highlight(31, 32, 160);
inline const QColor highlighted_text(241, 242, 243);
inline const QColor button(101, 102, 103);
inline const QColor hot_light(170, 171, 20); // the link colour stands for it
inline const QColor light(230, 231, 232);
inline const QColor midlight(210, 211, 212);
inline const QColor dark(120, 121, 122);
inline const QColor shadow(40, 41, 42);
} // namespace test_palette

// A run of these draws solid text: every pixel inside it has the text colour.
inline const std::string solid_text = "\u2588\u2588\u2588\u2588\u2588\u2588\u2588\u2588";

class ReportListTest : public ::testing::Test {
  protected:
    void SetUp() override {
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        list = new CReportListCtrl(window.get());
        other = new QPushButton("other", window.get());
        layout->addWidget(list);
        layout->addWidget(other);

        QFont font("DejaVu Sans");
        font.setPixelSize(12);
        // Whole-pixel advances, so a run of block characters has no seams.
        font.setHintingPreference(QFont::PreferFullHinting);
        list->setFont(font);
        QPalette palette = list->palette();
        namespace tp = test_palette;
        const std::vector<std::pair<QPalette::ColorRole, QColor>> roles = {
            {QPalette::Base, tp::base},           {QPalette::Text, tp::text},
            {QPalette::Highlight, tp::highlight}, {QPalette::HighlightedText, tp::highlighted_text},
            {QPalette::Button, tp::button},       {QPalette::Link, tp::hot_light},
            {QPalette::Light, tp::light},         {QPalette::Midlight, tp::midlight},
            {QPalette::Dark, tp::dark},           {QPalette::Shadow, tp::shadow}};
        for (const auto& [role, colour] : roles)
            palette.setColor(role, colour);
        list->setPalette(palette);

        list->InsertColumn(0, "Source", Qt::AlignLeft, 120);
        list->InsertColumn(1, "Begin Time", Qt::AlignHCenter, 80);
        list->InsertColumn(2, "End Time", Qt::AlignHCenter, 80);
        list->InsertColumn(3, "Output", Qt::AlignRight, 120);
        list->InsertColumn(4, "Progress", Qt::AlignLeft, 270);
        list->SetCellRequest([this](CellInfo& cell) {
            ++requests[{cell.row, cell.column}];
            if (answer) answer(cell);
        });
        list->SetItemCount(5);
        window->resize(760, 220);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    // Gives the keyboard focus to `widget` (the list or the other button) in the active window.
    void FocusOn(QWidget* widget) {
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        widget->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(QTest::qWaitFor([widget] { return widget->hasFocus(); }, 2000));
    }

    QImage Render() { return list->viewport()->grab().toImage(); }
    QRect Cell(int row, int column) const { return list->visualRect(list->model()->index(row, column)); }
    // Waits until pending repaints have been painted.
    void Flush() { QTest::qWait(30); }

    std::unique_ptr<QWidget> window;
    CReportListCtrl* list = nullptr;
    QPushButton* other = nullptr;
    std::function<void(CellInfo&)> answer;
    std::map<std::pair<int, int>, int> requests;
};
