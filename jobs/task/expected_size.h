// What a task's settings promise about its file before it is converted: the size it should come to, and
// whether a size limit can be kept at all. Pure functions of the task's settings and trimmed length.
#pragma once

#include "profiles/output_settings.h"

#include <string>

// The engine's video bit rate when the settings give none (the library's default), in kbit/s.
inline constexpr double kDefaultVideoKbps = 200;

// The file's expected size as the Output column's tooltip shows it: with a bit rate, video and sound rates
// times the trimmed length ("12.4 MB"); with a constant quality an estimate from the picture's largest size
// and rate ("about 30 MB", capped by the device's highest rate), empty when the picture's size is the
// source's and so unknown here; with a size limit the limit ("8 MB at most"). Empty when the length is not
// known (trimmed_seconds 0 or less).
std::string ExpectedSizeText(const OutputSettings& settings, double trimmed_seconds);

// Why the settings' size limit cannot hold `trimmed_seconds` of video with their sound, as the person reads
// it before the run; empty when there is no limit, the length is not known, or the limit leaves the picture
// at least jobs/task/size_budget.h's smallest bit rate. The driver and the window refuse to start such a
// task.
std::string SizeLimitProblem(const OutputSettings& settings, double trimmed_seconds);

// "850 KB", "8.4 MB", "120 MB": a byte count as the window writes sizes (1 MB = 1,000,000 bytes).
std::string ByteSizeText(double bytes);
