// A run asked to fit a size limit ("-sizelimit BYTES" in the engine's vector, which only the engine program
// knows). With a quality given beside it ("-crf Q"), the video is first coded at that quality, and that
// file is kept when it fits: a limit is a limit, not a target. Otherwise (or once that run's file has grown
// past the limit) two engine runs in this one process: the first, fast, writes its statistics into a folder
// of its own under the user's cache folder and no file; the second codes the picture at the bit rate the
// limit leaves for the trimmed length and the sound, from those statistics. A file that still misses the
// band (jobs/task/size_budget.h) is coded again at a corrected rate while that still makes it grow; one that
// stays above its limit is removed and the run fails. The statistics are removed in every case.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The engine's progress as the program reports it: position in seconds and size so far.
using SizeRunReport = void (*)(double time_seconds, int64_t size_kb);
// Whether the program was asked to stop (a second pass does not begin then).
using SizeRunStopAsked = bool (*)();

// The limit "-sizelimit" gives in `arguments` (program name first), 0 when there is none; the pair is taken
// out of `arguments`. A limit that is not a positive number gives -1.
int64_t TakeSizeLimit(std::vector<std::string>& arguments);

// Runs `arguments` (program name first, output file last, without "-sizelimit") within `limit_bytes`.
// Progress goes to `report` so that it only grows, as one bar: the run at the quality covers all of it as
// far as it gets; the two passes share what is left, the first pass its first half. Returns the engine's result: 0 done, 255 stopped, anything else failed (the
// reason on standard error).
int RunWithinSize(const std::vector<std::string>& arguments, int64_t limit_bytes, SizeRunReport report,
                  SizeRunStopAsked stop_asked);
