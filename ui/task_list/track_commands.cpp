// The row menu's Tracks…: the sound and subtitles of one video, and the preferences that choose them for
// the selected rows and for videos added later.
#include "ui/page/quillon_dlg.h"

#include "jobs/arguments/task_arguments.h"
#include "preview/preview_player.h"
#include "shell/window_settings.h"
#include "ui/preview/preview_commands.h"
#include "ui/task_list/track_choice_dialog.h"

namespace {

constexpr int profile_column = 5; // shows the row's sound and subtitles after its profile

} // namespace

void CQuillonDlg::ChooseTracks(int row, const std::vector<int>& rows) {
    if (IsConverting() || row < 0 || row >= int(m_tasks.size())) return;
    TrackChoiceDialog dialog(m_tasks[size_t(row)], this);
    if (dialog.exec() != QDialog::Accepted || IsConverting()) return;
    m_tasks[size_t(row)].track_choice = dialog.Choice();
    for (const int each : rows) {
        if (each < 0 || each >= int(m_tasks.size())) continue;
        m_tasks[size_t(each)].settings.track_languages = dialog.Languages();
        m_tasks[size_t(each)].settings.subtitle_rule = dialog.SubtitleRule();
        RedrawCell(each, profile_column);
    }
    RedrawCell(row, profile_column);
    WindowSettings().SetTrackPreferences(QString::fromStdString(dialog.Languages()),
                                         QString::fromStdString(dialog.SubtitleRule()));
    // The preview draws burned subtitles as the file will have them.
    if (m_preview->Task() == &m_tasks[size_t(row)]) m_preview->Load();
}
