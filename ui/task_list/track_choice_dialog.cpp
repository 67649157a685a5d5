/*
 * Edits a task's sound and subtitle choice, and the language preferences that pick them, on a
 * private copy of the task. The constructor fills the boxes from the copy's tracks and subtitle
 * files, then shows EffectiveTrackChoice. ShowChoice sets the boxes under m_showing, so its own
 * changes never count as the person's pick. Any pick by the person sets m_made_by_person, after
 * which preference edits no longer re-choose the tracks. UpdateStates runs after every showing and
 * pick: it enables the second sound and the burn/keep buttons and writes the note saying why one
 * is off. Choice, Languages and SubtitleRule read the result back.
 */
#include "ui/task_list/track_choice_dialog.h"

#include "jobs/arguments/task_arguments.h"
#include "jobs/task/task_cells.h"
#include "jobs/tracks/track_labels.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// The subtitles box's items carry the stream, or the file, or the wish to choose a file.
constexpr int stream_role = Qt::UserRole;
constexpr int file_role = Qt::UserRole + 1;
constexpr int choose_role = Qt::UserRole + 2;

constexpr const char* one_sound_note = "This video's format holds one sound track.";
constexpr const char* pictures_note = "Picture subtitles can only be burned into the picture.";
constexpr const char* no_kept_note = "This video's format keeps no subtitle track: subtitles are burned in.";

struct RuleItem {
    SubtitleRule rule;
    const char* text;
};
// The order here is the order of m_rule's items, so item i of the box is rule_items[i].rule. The
// constructor relies on this when it selects the task's rule.
constexpr RuleItem rule_items[] = {
    {SubtitleRule::none, "None"},
    {SubtitleRule::forced_only, "Forced only"},
    {SubtitleRule::preferred_language, "In the preferred language"},
    {SubtitleRule::first, "Always the first"},
};

// Skips file items and the choose item, which also carry -1, so only a track or "None" matches.
// With no match it falls back to item 0. Example: for the items None(-1), track 3, File a.srt,
// Choose, stream 3 gives item 1 and stream 7 gives 0.
int ItemOfStream(const QComboBox* box, int stream) {
    for (int i = 0; i < box->count(); ++i)
        if (!box->itemData(i, choose_role).toBool() && box->itemData(i, stream_role).toInt() == stream &&
            box->itemData(i, file_role).toString().isEmpty())
            return i;
    return 0;
}

} // namespace

TrackChoiceDialog::TrackChoiceDialog(const TaskRecord& task, QWidget* parent)
    : QDialog(parent), m_task(task), m_sound(new QComboBox(this)), m_second_sound(new QComboBox(this)),
      m_subtitles(new QComboBox(this)), m_burn(new QRadioButton("Burn into the picture", this)),
      m_keep(new QRadioButton("Keep as a subtitle track", this)), m_note(new QLabel(this)),
      m_languages(new QLineEdit(this)), m_rule(new QComboBox(this)) {
    setObjectName("tracks dialog");
    // The title names the task by the text of its first column.
    setWindowTitle(QString("Tracks of %1").arg(QString::fromStdString(TaskCellText(task, 0))));
    m_sound->setObjectName("sound");
    m_second_sound->setObjectName("second sound");
    m_subtitles->setObjectName("subtitles");
    m_burn->setObjectName("burn");
    m_keep->setObjectName("keep");
    m_note->setObjectName("note");
    m_note->setWordWrap(true);
    m_languages->setObjectName("languages");
    m_languages->setPlaceholderText("for instance: de, en");
    m_rule->setObjectName("subtitle rule");

    auto* chosen = new QGroupBox("This video", this);
    auto* form = new QFormLayout(chosen);
    form->addRow("Sound:", m_sound);
    form->addRow("Second sound:", m_second_sound);
    form->addRow("Subtitles:", m_subtitles);
    auto* way = new QHBoxLayout;
    way->addWidget(m_burn);
    way->addWidget(m_keep);
    form->addRow("", way);
    form->addRow("", m_note);

    auto* preferred = new QGroupBox("Chosen for you unless you pick them", this);
    auto* rules = new QFormLayout(preferred);
    rules->addRow("Preferred languages:", m_languages);
    rules->addRow("Subtitles:", m_rule);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto* layout = new QVBoxLayout(this);
    // A longer note makes room for itself rather than being cut.
    layout->setSizeConstraint(QLayout::SetMinimumSize);
    layout->addWidget(chosen);
    layout->addWidget(preferred);
    layout->addWidget(buttons);

    // Each item stores its rule's word as user data, which SubtitleRule() reads back.
    for (const RuleItem& item : rule_items)
        m_rule->addItem(item.text, QString(SubtitleRuleWord(item.rule)));
    m_languages->setText(QString::fromStdString(task.settings.track_languages));
    // The :: prefix names the SubtitleRule type rather than the member function of the same name.
    const ::SubtitleRule rule = SubtitleRuleOf(task.settings.subtitle_rule);
    // A rule matching no item leaves the box on its first item, "None".
    for (int i = 0; i < m_rule->count(); ++i)
        if (rule_items[i].rule == rule) m_rule->setCurrentIndex(i);

    // The boxes must be filled before ShowChoice looks items up by stream or file.
    FillTrackBoxes();
    // This is set before ShowChoice, which leaves it unchanged.
    m_made_by_person = task.track_choice.made_by_person;
    ShowChoice(EffectiveTrackChoice(task));

    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // textEdited and activated fire only for the person's own edits, not for the setText and
    // setCurrentIndex calls made here.
    connect(m_languages, &QLineEdit::textEdited, this, &TrackChoiceDialog::OnPreferencesChanged);
    connect(m_rule, &QComboBox::activated, this, &TrackChoiceDialog::OnPreferencesChanged);
    connect(m_sound, &QComboBox::activated, this, &TrackChoiceDialog::OnPersonChose);
    connect(m_second_sound, &QComboBox::activated, this, &TrackChoiceDialog::OnPersonChose);
    connect(m_subtitles, &QComboBox::activated, this, &TrackChoiceDialog::OnSubtitlesPicked);
    connect(m_burn, &QRadioButton::clicked, this, &TrackChoiceDialog::OnPersonChose);
    connect(m_keep, &QRadioButton::clicked, this, &TrackChoiceDialog::OnPersonChose);
}

// Rebuilds the three boxes from m_task. "None" (-1) heads the second-sound and subtitles boxes,
// and each sound track goes into both sound boxes. Subtitle tracks go into the subtitles box,
// followed by one item per subtitle file, with the choose item last.
void TrackChoiceDialog::FillTrackBoxes() {
    m_sound->clear();
    m_second_sound->clear();
    m_subtitles->clear();
    // A stream value of -1 means no track, and Choice() returns it as the stream.
    m_second_sound->addItem("None", -1);
    m_subtitles->addItem("None", -1);
    for (const SourceTrack& track : m_task.tracks) {
        const QString label =
            QString::fromStdString(TrackLabel(track, TrackNumber(m_task.tracks, track.stream_index)));
        if (track.kind == track_sound) {
            m_sound->addItem(label, track.stream_index);
            m_second_sound->addItem(label, track.stream_index);
        } else if (track.kind == track_subtitle) {
            m_subtitles->addItem(label, track.stream_index);
        }
    }
    // A source whose tracks are unknown (kept from before they were probed) converts with the engine's choice.
    if (m_sound->count() == 0) m_sound->addItem("Automatic", -1);
    m_files.clear();
    for (const SidecarSubtitle& sidecar : m_task.sidecar_subtitles)
        m_files.push_back(sidecar.path);
    // A file picked earlier that is not among the sidecars is still offered, so ShowChoice can
    // select it. The find keeps it from being listed twice.
    if (!m_task.track_choice.subtitle_file.empty() &&
        std::find(m_files.begin(), m_files.end(), m_task.track_choice.subtitle_file) == m_files.end())
        m_files.push_back(m_task.track_choice.subtitle_file);
    for (const std::string& file : m_files) {
        const auto sidecar = std::find_if(m_task.sidecar_subtitles.begin(), m_task.sidecar_subtitles.end(),
                                          [&](const SidecarSubtitle& s) { return s.path == file; });
        // A file without a sidecar entry is labelled from a sidecar holding only its path.
        const std::string label = sidecar != m_task.sidecar_subtitles.end() ? SidecarLabel(*sidecar)
                                                                            : SidecarLabel({file, {}});
        // File items carry -1 as their stream, so they are told apart by their file_role data.
        m_subtitles->addItem(QString::fromStdString("File " + label), -1);
        m_subtitles->setItemData(m_subtitles->count() - 1, QString::fromStdString(file), file_role);
    }
    m_subtitles->addItem("Choose a file\u2026", -1);
    m_subtitles->setItemData(m_subtitles->count() - 1, true, choose_role);
}

// A subtitle file is selected only when no subtitle stream is chosen. If the file is not offered,
// the stream lookup's result stays.
void TrackChoiceDialog::ShowChoice(const TrackChoice& choice) {
    m_showing = true;
    m_sound->setCurrentIndex(ItemOfStream(m_sound, choice.sound_stream));
    m_second_sound->setCurrentIndex(ItemOfStream(m_second_sound, choice.second_sound_stream));
    int subtitles = ItemOfStream(m_subtitles, choice.subtitle_stream);
    if (choice.subtitle_stream < 0 && !choice.subtitle_file.empty())
        for (int i = 0; i < m_subtitles->count(); ++i)
            if (m_subtitles->itemData(i, file_role).toString().toStdString() == choice.subtitle_file) subtitles = i;
    m_subtitles->setCurrentIndex(subtitles);
    (choice.burn ? m_burn : m_keep)->setChecked(true);
    m_showing = false;
    // Runs after m_showing is cleared. It may still force Burn when Keep is impossible.
    UpdateStates();
}

// A disabled second-sound box yields -1 whatever it shows. burn is true only when some subtitles
// are chosen and Burn is checked, so "None" gives burn false.
TrackChoice TrackChoiceDialog::Choice() const {
    TrackChoice choice;
    choice.made_by_person = m_made_by_person;
    choice.sound_stream = m_sound->currentData(stream_role).toInt();
    choice.second_sound_stream = m_second_sound->isEnabled() ? m_second_sound->currentData(stream_role).toInt() : -1;
    choice.subtitle_stream = m_subtitles->currentData(stream_role).toInt();
    // Items that are not files have no file_role data, so their file is empty.
    choice.subtitle_file = m_subtitles->currentData(file_role).toString().toStdString();
    choice.burn = (choice.subtitle_stream >= 0 || !choice.subtitle_file.empty()) && m_burn->isChecked();
    return choice;
}

// Outer spaces are dropped and inner ones kept: " de, en " gives "de, en".
std::string TrackChoiceDialog::Languages() const {
    return m_languages->text().trimmed().toStdString();
}

std::string TrackChoiceDialog::SubtitleRule() const {
    return m_rule->currentData().toString().toStdString();
}

// Writes the typed preferences into the copy and clears its track choice. EffectiveTrackChoice
// then picks from the preferences alone.
void TrackChoiceDialog::OnPreferencesChanged() {
    // Until the person picks a track, the boxes show what the preferences choose.
    if (m_made_by_person) return;
    m_task.settings.track_languages = Languages();
    m_task.settings.subtitle_rule = SubtitleRule();
    m_task.track_choice = TrackChoice{};
    ShowChoice(EffectiveTrackChoice(m_task));
}

// The choose item opens a file dialog in the source's folder. Other items set the burn/keep way
// for the picked subtitles. Both paths end as the person's pick, except a cancelled file dialog.
void TrackChoiceDialog::OnSubtitlesPicked(int index) {
    if (m_subtitles->itemData(index, choose_role).toBool()) {
        const QString folder = QFileInfo(QString::fromStdString(m_task.source_path)).absolutePath();
        const QString file = QFileDialog::getOpenFileName(this, "Choose a subtitle file", folder,
                                                          "Subtitles (*.srt *.ass *.ssa *.vtt);;All files (*)");
        if (file.isEmpty()) {
            ShowChoice(Choice()); // back to what was chosen before
            return;
        }
        // The file goes into the copy's choice before the boxes are rebuilt, so FillTrackBoxes
        // lists it and ShowChoice selects it. The sound boxes keep their current picks through
        // Choice().
        m_task.track_choice = Choice();
        m_task.track_choice.subtitle_stream = -1;
        m_task.track_choice.subtitle_file = file.toStdString();
        FillTrackBoxes();
        ShowChoice(m_task.track_choice);
    } else if (m_subtitles->itemData(index, stream_role).toInt() >= 0 ||
               !m_subtitles->itemData(index, file_role).toString().isEmpty()) {
        // Subtitles picked anew take the way the rules would give them: text kept where the format keeps it.
        const SourceTrack* track = TrackOfStream(m_task.tracks, m_subtitles->itemData(index, stream_role).toInt());
        // Forced and MustBurn tracks are burned, and any pick is burned when the settings keep no
        // text subtitles. A file has no track, so it is kept unless the format keeps none.
        const bool burn = (track && (track->forced || MustBurn(*track, m_task.settings))) ||
                          !KeepsTextSubtitles(m_task.settings);
        (burn ? m_burn : m_keep)->setChecked(true);
    }
    // This also covers "None", so picking it counts as the person's choice.
    OnPersonChose();
}

// Ignored while ShowChoice sets the boxes. Otherwise it marks the choice as the person's, so later
// preference edits no longer replace it.
void TrackChoiceDialog::OnPersonChose() {
    if (m_showing) return;
    m_made_by_person = true;
    UpdateStates();
}

void TrackChoiceDialog::UpdateStates() {
    QStringList notes;
    // More than two items means "None" plus at least two sound tracks; with one track there is
    // nothing to add.
    const bool second = HoldsSecondSound(m_task.settings) && m_second_sound->count() > 2;
    m_second_sound->setEnabled(second);
    if (!second && m_second_sound->count() > 2) notes << one_sound_note;

    const int stream = m_subtitles->currentData(stream_role).toInt();
    const bool file = !m_subtitles->currentData(file_role).toString().isEmpty();
    const bool any = stream >= 0 || file;
    const SourceTrack* track = TrackOfStream(m_task.tracks, stream);
    // Keeping needs some subtitles and a format that keeps text subtitles. A picture track is
    // never keepable.
    bool keepable = any && KeepsTextSubtitles(m_task.settings);
    if (track && track->picture_subtitle) {
        keepable = false;
        notes << pictures_note;
    } else if (any && !keepable) {
        notes << no_kept_note;
    }
    // When Keep is impossible, Burn is checked, so Choice never reports a kept choice the format
    // cannot take.
    if (!keepable && any) m_burn->setChecked(true);
    // With "None" selected both buttons are disabled.
    m_burn->setEnabled(any);
    m_keep->setEnabled(keepable);
    m_note->setText(notes.join("\n"));
    m_note->setVisible(!notes.isEmpty());
}
