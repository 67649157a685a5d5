#include "jobs/settings/watched_folders_setting.h"

#include "jobs/settings/program_settings.h"

namespace {

constexpr const char* folders_key = "Watch/Folders";
constexpr const char* start_key = "Watch/Start On Arrival";

} // namespace

WatchSettings RememberedWatchSettings() {
    QSettings settings = ProgramSettings();
    WatchSettings watch;
    const int count = settings.beginReadArray(folders_key);
    for (int i = 0; i < count; ++i) {
        settings.setArrayIndex(i);
        const std::string folder = settings.value("folder").toString().toStdString();
        if (!folder.empty())
            watch.folders.push_back({folder, settings.value("profile").toString().toStdString()});
    }
    settings.endArray();
    watch.start_on_arrival = settings.value(start_key, true).toBool();
    return watch;
}

bool RememberWatchSettings(const WatchSettings& watch) {
    QSettings settings = ProgramSettings();
    settings.remove(folders_key);
    settings.beginWriteArray(folders_key, int(watch.folders.size()));
    for (size_t i = 0; i < watch.folders.size(); ++i) {
        settings.setArrayIndex(int(i));
        settings.setValue("folder", QString::fromStdString(watch.folders[i].folder));
        settings.setValue("profile", QString::fromStdString(watch.folders[i].profile_name));
    }
    settings.endArray();
    settings.setValue(start_key, watch.start_on_arrival);
    settings.sync();
    return settings.status() == QSettings::NoError;
}
