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

void AddTaskPlaceToCell(const TaskArray& tasks, bool keeps_folder_tree, CellInfo& cell) {
    if (cell.row < 0 || cell.row >= int(tasks.size())) return;
    const TaskRecord& task = tasks[size_t(cell.row)];
    if (cell.column == 0) {
        // Two sources of one name from two folders are told apart here; HDR video says so, as it is
        // converted to standard light.
        std::string source = task.source_path;
        if (!task.picture_light.empty()) source += "\n" + task.picture_light;
        cell.tooltip = cell.tooltip.empty() ? source : source + "\n" + cell.tooltip;
        return;
    }
    if (cell.column != 3 || task.output_subfolder.empty() || cell.text.empty()) return;
    // A finished task names the folder it was written into, whatever the rule says now.
    const std::string folder = "/" + task.output_subfolder;
    const bool went_into_subfolder =
        task.status == task_finished && !task.output_path.empty()
            ? task.output_path.rfind('/') != std::string::npos &&
                  task.output_path.substr(0, task.output_path.rfind('/')).ends_with(folder)
            : keeps_folder_tree;
    if (went_into_subfolder) cell.text = task.output_subfolder + "/" + cell.text;
}
