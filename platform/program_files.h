// Where the program's own files are: beside the program in the build tree, under ../share/quillon once
// installed.
#pragma once

#include <QString>

// The full path of `relative` (for instance "help/index.html"): beside the running program when it is there,
// else in the installed data folder; the path beside the program when neither exists.
QString ProgramFile(const QString& relative);
