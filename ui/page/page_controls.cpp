#include "ui/page/page_controls.h"

#include "shell/fading_bitmap.h"
#include "shell/range_slider.h"
#include "shell/report_list_ctrl.h"
#include "shell/skin_button.h"
#include "ui/settings/combo_choice_box.h"

#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace {

// Picture numbers of the page's buttons.
constexpr int add_hover = 138, add_normal = 137;
constexpr int remove_hover = 136, remove_normal = 135;
constexpr int remove_all_hover = 140, remove_all_normal = 139;
constexpr int start_hover = 148, start_normal = 147;
constexpr int stop_hover = 145, stop_normal = 146;
constexpr int play_hover = 203, play_normal = 202;
constexpr int pause_hover = 192, pause_normal = 210;
constexpr int help_bitmap = 199;
constexpr int idle_picture = 191;
constexpr int idle_fade_step_ms = 100;

const QColor bitmap_transparent(0, 255, 0);
const QColor icon_button_colour(49, 66, 97);
const QColor icon_button_hover_text(20, 20, 20);

template <typename Control> Control* Place(Control* control, int x, int y, int width, int height) {
    control->setGeometry(x, y, width, height);
    return control;
}

void Label(QWidget* page, const char* text, int x, int y, int width, int height) {
    Place(new QLabel(text, page), x, y, width, height);
}

// The five icon buttons: the picture above any text, the page's dark blue in their colour slots.
CSkinButton* IconButton(QWidget* page, int hover, int normal, const char* tooltip, QRect place) {
    auto* button = Place(new CSkinButton(page), place.x(), place.y(), place.width(), place.height());
    button->SetIcon(hover, normal);
    button->DrawTransparent();
    button->DrawBorder(false);
    button->SetAlign(1);
    for (int slot : {CSkinButton::BackHover, CSkinButton::TextNormal, CSkinButton::TextFocus})
        button->SetColor(slot, icon_button_colour);
    button->SetColor(CSkinButton::TextHover, icon_button_hover_text);
    button->SetTooltipText(tooltip);
    return button;
}

CSkinButton* BitmapButton(QWidget* page, int hover, int normal, const char* tooltip, QRect place) {
    auto* button = Place(new CSkinButton(page), place.x(), place.y(), place.width(), place.height());
    button->SetBitmaps(hover, bitmap_transparent, normal, bitmap_transparent);
    button->DrawTransparent();
    button->DrawBorder(false);
    button->SetTooltipText(tooltip);
    return button;
}

struct BoxPlace {
    SettingList list;
    const char* label;
    int x, y; // of the box; its label lies to its left
};

// The setting boxes with their labels, in two columns inside the "Output Setting" group: the video's on the
// left with Encoder speed last, the sound's on the right. The group is wider than first drawn (318 to 770
// rather than 320 to 730) so that every box holds its longest usual text ("320x240 (QVGA)", "29.97 fps") and
// no label touches its box; the rows are 26 pixels apart rather than 30, so that the sixth row of the video
// column fits above the shut-down check box.
constexpr int setting_box_width = 134;
constexpr int setting_label_width = 74;
constexpr int label_gap = 4;
constexpr int first_row = 256;
constexpr int row_step = 26;
constexpr int Row(int n) {
    return first_row + n * row_step;
}
constexpr BoxPlace setting_box_places[] = {
    {SettingList::vcodec, "Video Codec", 406, Row(0)},
    {SettingList::vsize, "Video Size", 406, Row(1)},
    {SettingList::vbitrate, "Video Quality", 406, Row(2)},
    {SettingList::framerate, "Frame Rate", 406, Row(3)},
    {SettingList::aspect, "Aspect Ratio", 406, Row(4)},
    {SettingList::vspeed, "Encoder speed", 406, Row(5)},
    {SettingList::acodec, "Audio Codec", 628, Row(0)},
    {SettingList::achannel, "Audio Channel", 628, Row(1)},
    {SettingList::abitrate, "Audio Quality", 628, Row(2)},
    {SettingList::asample, "Sample Rate", 628, Row(3)},
    {SettingList::avolume, "Audio Volume", 628, Row(4)},
};

} // namespace

SettingBoxes PageControls::Boxes() const {
    SettingBoxes view;
    for (size_t i = 0; i < setting_boxes.size(); ++i)
        view.boxes[i] = setting_boxes[i];
    return view;
}

PageControls BuildPageControls(QWidget* page) {
    PageControls c;
    // The group box first: the boxes inside it are its later siblings and draw over it.
    c.settings_group = Place(new QGroupBox("Output Setting", page), 318, 206, 452, 235);

    c.task_list = Place(new CReportListCtrl(page), 10, 13, 700, 160);
    // Six columns in the list's designed width: the Progress column holds its longest text (a file past a
    // GB, hours left) and the Profile column a usual profile's name ("Zune - H.264 320x240"); the names give
    // up room for them (a name cut short shows whole in its tooltip, and the names take a larger window's
    // extra room). End Time's header is shorter than Begin Time's.
    c.task_list->InsertColumn(0, "Source", Qt::AlignLeft, 94);
    c.task_list->InsertColumn(1, "Begin Time", Qt::AlignHCenter, 68);
    c.task_list->InsertColumn(2, "End Time", Qt::AlignHCenter, 60);
    c.task_list->InsertColumn(3, "Output", Qt::AlignLeft, 94);
    c.task_list->InsertColumn(4, "Progress", Qt::AlignLeft, 254);
    c.task_list->InsertColumn(5, "Profile", Qt::AlignLeft, 128);
    c.task_list->SetFullRowSelect(true);
    c.task_list->SetShowSelectionAlways(true);
    c.task_list->SetCheckBoxes(true);

    c.add = IconButton(page, add_hover, add_normal, "Add a video to the task list", {715, 25, 32, 32});
    // The page's other "…" buttons open their subject's choices; this one offers the folder beside the files.
    c.add_menu = Place(new QToolButton(page), 749, 31, 20, 20);
    c.add_menu->setText(QString::fromUtf8("\u2026"));
    c.add_menu->setPopupMode(QToolButton::InstantPopup);
    c.add_menu->setToolTip("Add videos, or every video in a folder and its sub-folders");
    c.remove = IconButton(page, remove_hover, remove_normal, "Remove selected video", {715, 60, 32, 32});
    c.remove_all =
        IconButton(page, remove_all_hover, remove_all_normal, "Remove all videos", {715, 95, 32, 32});

    c.watch_folders = Place(new QToolButton(page), 718, 138, 26, 26);
    c.watch_folders->setObjectName("watch folders");
    c.watch_folders->setAutoRaise(true);

    Label(page, "Output Directory:", 10, 182, 100, 15);
    c.output_folder = Place(new QLineEdit(page), 115, 178, 530, 20);
    c.output_folder->setEnabled(false);
    c.browse = Place(new QPushButton("Browse", page), 650, 178, 60, 20);
    c.output_rules = Place(new QToolButton(page), 715, 178, 22, 20);
    c.output_rules->setText(QString::fromUtf8("\u2026"));
    c.output_rules->setToolTip("Output files: when a file is already there, the name pattern, sub-folders");

    c.fading_picture = Place(new CFadingBitmap(page), 10, 212, 300, 210);
    c.fading_picture->FadeIn(idle_picture, idle_fade_step_ms);
    c.preview_frame = Place(new QFrame(page), 10, 212, 300, 210);
    c.preview_frame->hide();

    c.play = BitmapButton(page, play_hover, play_normal, "Preview selected videos", {10, 425, 20, 20});
    c.pause = BitmapButton(page, pause_hover, pause_normal, "Stop preview", {30, 425, 20, 20});
    c.slider = Place(new CRangeSlider(page), 51, 425, 260, 20);

    Label(page, "Select Profile:", 406 - label_gap - setting_label_width, 230, setting_label_width, 15);
    c.profile = Place(new ComboChoiceBox(page), 406, 228, 628 + setting_box_width - 406 - 24, 20);
    c.profile_menu = Place(new QToolButton(page), 628 + setting_box_width - 22, 228, 22, 20);
    c.profile_menu->setText(QString::fromUtf8("\u2026"));
    c.profile_menu->setToolTip("Your own profiles: save the settings shown, rename, delete, export, import");
    for (const BoxPlace& place : setting_box_places) {
        Label(page, place.label, place.x - label_gap - setting_label_width, place.y + 2, setting_label_width,
              15);
        c.setting_boxes[static_cast<size_t>(place.list)] =
            Place(new ComboChoiceBox(page), place.x, place.y, setting_box_width, 20);
    }
    c.Box(SettingList::vspeed)
        ->setToolTip(
            "Faster converts sooner; Better quality gives a finer picture for the same size, more slowly");
    c.shutdown = Place(new QCheckBox("Automatically Shut Down the computer when converting finished", page),
                       328, 410, 430, 15);
    // The choice of what the end of a run does, as a small menu at the end of the shut-down box's line: the
    // box keeps its designed place and meaning (power off).
    c.when_done = Place(new QToolButton(page), 744, 407, 22, 20);
    c.when_done->setText(QString::fromUtf8("\u2026"));
    c.when_done->setPopupMode(QToolButton::InstantPopup);
    Label(page, "Simultaneous conversions:", 328, 452, 140, 15);
    c.simultaneous = Place(new ComboChoiceBox(page), 472, 450, 90, 20);
    c.simultaneous->setToolTip("How many videos are converted at once; Auto suits this computer");

    c.help = Place(new CSkinButton("Help", page), 155, 480, 70, 30);
    c.help->SetBitmaps(help_bitmap, bitmap_transparent, help_bitmap, bitmap_transparent);
    c.help->DrawTransparent();
    c.help->DrawBorder(true);
    c.help->SetAlign(0);
    c.help->SetTooltipText("Contents");

    c.start = IconButton(page, start_hover, start_normal, "Start Converting", {620, 450, 95, 75});
    c.stop = IconButton(page, stop_hover, stop_normal, "Stop Converting", {620, 450, 95, 75});
    c.stop->hide();
    // Under the Simultaneous conversions box, clear of Start and Help.
    c.run_control = Place(new QToolButton(page), 472, 480, 130, 22);
    c.run_control->setText("Pause");
    c.run_control->setPopupMode(QToolButton::MenuButtonPopup);
    c.run_control->setToolTip("Pause the run, or let it end after the videos converting now");
    c.run_control->hide();
    return c;
}
