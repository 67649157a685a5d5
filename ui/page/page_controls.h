// The controls of the main window page, each made at its fixed place with its text, look and tooltip. The
// page owns them as Qt children; these are non-owning pointers for the page's code.
#pragma once

#include "profiles/setting_boxes.h"

#include <array>

class CFadingBitmap;
class CRangeSlider;
class CReportListCtrl;
class CSkinButton;
class ComboChoiceBox;
class QCheckBox;
class QFrame;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QToolButton;
class QWidget;

struct PageControls {
    CReportListCtrl* task_list = nullptr;
    CSkinButton* add = nullptr;
    QToolButton* add_menu = nullptr; // beside Add: its menu adds videos or a whole folder
    CSkinButton* remove = nullptr;
    CSkinButton* remove_all = nullptr;
    // The "Watch folders" dialog; shown pressed while folders are watched.
    QToolButton* watch_folders = nullptr;
    QLineEdit* output_folder = nullptr; // disabled, so the user cannot type into it
    QPushButton* browse = nullptr;
    // The "Output files" dialog: existing files, name pattern, folder tree.
    QToolButton* output_rules = nullptr;
    CFadingBitmap* fading_picture = nullptr;
    QFrame* preview_frame = nullptr; // hidden until a preview is loaded
    CSkinButton* play = nullptr;
    CSkinButton* pause = nullptr;
    CRangeSlider* slider = nullptr;
    QGroupBox* settings_group = nullptr;
    ComboChoiceBox* profile = nullptr;
    QToolButton* profile_menu = nullptr; // the user's own profiles: save, rename, delete, export, import
    std::array<ComboChoiceBox*, kSettingListCount> setting_boxes{}; // in the order of SettingList
    QCheckBox* shutdown = nullptr;
    QToolButton* when_done = nullptr; // beside the shut-down box: what happens when a run has converted all
    ComboChoiceBox* simultaneous = nullptr; // "Simultaneous conversions": Auto, 1, 2, ... up to the cores
    CSkinButton* help = nullptr;
    CSkinButton* start = nullptr;
    CSkinButton* stop = nullptr; // at Start's place, shown only while converting
    // Pause or Resume the run; its menu also ends the run after the tasks converting now. Shown only while
    // converting.
    QToolButton* run_control = nullptr;

    ComboChoiceBox* Box(SettingList list) const { return setting_boxes[static_cast<size_t>(list)]; }
    SettingBoxes Boxes() const;
};

// Makes every control of the page as a child of `page`, at its place, with its look and tooltip. The
// task list gets its six columns; Stop and the preview frame start hidden, the fading picture shown.
PageControls BuildPageControls(QWidget* page);
