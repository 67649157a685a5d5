// What the window remembers from one start to the next besides the output folder: the chosen profile, the
// setting boxes, the shut-down choice and the window's size and place. One typed reader and writer over
// QSettings (organisation and application "Quillon"), keys and defaults in this one place.
#pragma once

#include <QString>
#include <QStringList>

class QWidget;

class WindowSettings {
  public:
    // The Select Profile box's text; empty when none was ever chosen.
    QString Profile() const;
    void SetProfile(const QString& name);
    // The ten custom setting boxes' texts in the order of the choice lists; empty when never chosen.
    QStringList SettingChoices() const;
    void SetSettingChoices(const QStringList& texts);
    // The "Automatically Shut Down" box; unticked unless the user left it ticked.
    bool ShutDown() const;
    void SetShutDown(bool checked);
    // The sound and subtitles a video added with a profile that names none takes: preferred languages in
    // order ("de, en") and the subtitle rule's word ("none", "forced", "lang", "first"); empty when never set.
    QString TrackLanguages() const;
    QString SubtitleRule() const;
    void SetTrackPreferences(const QString& languages, const QString& subtitle_rule);

    // Puts `window` where and how large it was when RememberGeometry last saw it; nothing on a first start.
    void RestoreGeometry(QWidget& window) const;
    void RememberGeometry(const QWidget& window);
};
