// The name of the program's desktop entry (quillon.desktop without its extension): the desktop ties the
// window, its notifications and its launcher icon to the entry by it.
#pragma once

inline constexpr const char* desktop_entry_name = "quillon";
