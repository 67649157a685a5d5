// The "Output files" dialog beside the output folder: what a run does when an output name is taken (number,
// skip, overwrite), the name pattern, and whether a folder's tree is kept under the output folder.
#pragma once

#include "jobs/output/output_rules.h"

class QWidget;

// Shows the dialog over `parent` with `rules`; true when the user accepted, with `rules` changed. A pattern
// that is not usable is said in the dialog and keeps it open.
bool EditOutputRules(QWidget* parent, OutputRules& rules);
