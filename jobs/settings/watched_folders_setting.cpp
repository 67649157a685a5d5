/*
 * Keeps the watched folders as a QSettings array of folder and profile pairs, next to one flag;
 * each call opens one QSettings and reads or writes both through it.
 */
#include "jobs/settings/watched_folders_setting.h"

#include "jobs/settings/remembered_setting.h"

namespace {

constexpr const char* folders_key = "Watch/Folders";
constexpr RememberedSetting<bool> start_on_arrival{"Watch/Start On Arrival", true};

} // namespace

WatchSettings RememberedWatchSettings() {
    QSettings settings = ProgramSettings();
    WatchSettings watch;
    // beginReadArray gives the stored size, 0 when the key is absent, so a first start yields no
    // folders.
    const int count = settings.beginReadArray(folders_key);
    for (int i = 0; i < count; ++i) {
        settings.setArrayIndex(i);
        const std::string folder = settings.value("folder").toString().toStdString();
        // An entry with an empty folder is dropped; an empty profile name is kept as read.
        if (!folder.empty())
            watch.folders.push_back({folder, settings.value("profile").toString().toStdString()});
    }
    settings.endArray();
    watch.start_on_arrival = start_on_arrival.Read(settings);
    return watch;
}

bool RememberWatchSettings(const WatchSettings& watch) {
    QSettings settings = ProgramSettings();
    // Removing the old array first clears entries past the new size: three stored folders
    // rewritten as one would otherwise leave the second and third in the file.
    settings.remove(folders_key);
    settings.beginWriteArray(folders_key, int(watch.folders.size()));
    for (size_t i = 0; i < watch.folders.size(); ++i) {
        settings.setArrayIndex(int(i));
        settings.setValue("folder", QString::fromStdString(watch.folders[i].folder));
        settings.setValue("profile", QString::fromStdString(watch.folders[i].profile_name));
    }
    settings.endArray();
    // Put only stages the flag; SaveSettings writes it with the array.
    start_on_arrival.Put(settings, watch.start_on_arrival);
    return SaveSettings(settings);
}
