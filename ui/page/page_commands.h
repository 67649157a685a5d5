// What the page's controllers ask of the page, which knows the other controllers: the list shown again, the
// output names planned again, new rows joining a run, a run started (by hand or not), and the settings a new
// task takes. The page implements it; a controller holds a reference, so it needs neither the page's header
// nor the others'.
#pragma once

#include "profiles/output_settings.h"

#include <string>

class PageCommands {
  public:
    // The task list shows the tasks as they are now (their count and every cell).
    virtual void RefreshTaskList() = 0;
    // The Output column shows the name each task will get; nothing during a run, which names its own.
    virtual void RefreshOutputNames() = 0;
    // The rows from `first_new_row` on were added during a run: they join it.
    virtual void JoinRunningRun(int first_new_row) = 0;
    // Starts a run of the checked rows, unless one goes on.
    virtual void StartConverting() = 0;
    // The same for a run nobody started by hand (a watched folder's arrival): its end shows no message box,
    // only the desktop notification and the rows' states.
    virtual void StartUnattendedRun() = 0;
    // The settings the profile box's item `index` gives a new task (0: the user's own choices).
    virtual OutputSettings SettingsOfProfile(int index) = 0;
    // The settings a video added now takes, and the name of their profile ("" for the user's own choices).
    virtual OutputSettings NextTaskSettings(std::string& profile_name) = 0;
    // The profile box's item named `profile_name`: 0 for "" (the user's own choices), -1 when none is.
    virtual int ProfileIndexOf(const std::string& profile_name) const = 0;

  protected:
    ~PageCommands() = default;
};
