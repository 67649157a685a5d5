#include "jobs/task/task_cells.h"

#include "jobs/tracks/track_labels.h"

std::string TaskCellText(const TaskRecord& task, int column) {
    switch (column) {
    case 0: {
        const size_t slash = task.source_path.rfind('/');
        return slash == std::string::npos ? task.source_path : task.source_path.substr(slash + 1);
    }
    case 1:
        return FormatHms(WholeSeconds(task.begin_seconds));
    case 2:
        return FormatHms(WholeSeconds(task.end_seconds));
    case 3: {
        // A finished task shows the file it was written to, whatever format is chosen now; any other task the
        // name its next run writes (a stopped one's own file, unless its folder or format changed since).
        const size_t slash = task.output_path.rfind('/');
        if (task.status == task_finished && !task.output_path.empty())
            return slash == std::string::npos ? task.output_path : task.output_path.substr(slash + 1);
        return task.output_name + "." + OutputExtension(task.settings.format);
    }
    case 5: {
        // The sound and subtitles a source with several to choose from converts with follow its profile.
        const std::string profile = task.profile_name.empty() ? custom_profile_text : task.profile_name;
        const std::string tracks = TrackChoiceSummary(task);
        return tracks.empty() ? profile : profile + " \u00b7 " + tracks;
    }
    default:
        return {};
    }
}
