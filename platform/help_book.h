// The help book, opened in the desktop's browser.
#pragma once

inline constexpr const char* kHelpBookFile = "help/index.html";

// Asks the desktop to open the help book of the program's folder. As with any document the desktop opens, a
// missing file or browser is the desktop's to report; the result is not examined.
void OpenHelpBook();
