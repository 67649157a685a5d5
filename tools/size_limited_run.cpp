#include "tools/size_limited_run.h"

#include "engine/engine.h"
#include "jobs/task/size_budget.h"

extern "C" {
#include <libavutil/parseutils.h>
}

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace {

// What the first pass and the arithmetic need to know of the vector.
struct RunFacts {
    std::string input;
    double start_seconds = 0;
    double length_seconds = 0; // -t; 0 = to the end
    double audio_kbps = -1;    // -ab; -1 = not given
    double max_kbps = 0;       // -maxrate: the device's highest video rate; 0 = none
    bool audio_disabled = false;
    std::string vcodec;
};

// "12.50", "00:01:02.5": the engine's time syntax, in seconds; 0 for what does not read.
double SecondsOf(const std::string& text) {
    int64_t us = 0;
    return av_parse_time(&us, text.c_str(), 1) < 0 ? 0 : double(us) / 1e6;
}

RunFacts FactsOf(const std::vector<std::string>& a) {
    RunFacts facts;
    for (size_t i = 1; i + 1 < a.size(); ++i) {
        const std::string& name = a[i];
        if (name == "-i") facts.input = a[i + 1];
        if (name == "-ss") facts.start_seconds = SecondsOf(a[i + 1]);
        if (name == "-t") facts.length_seconds = SecondsOf(a[i + 1]);
        if (name == "-ab") facts.audio_kbps = std::strtod(a[i + 1].c_str(), nullptr);
        if (name == "-vcodec") facts.vcodec = a[i + 1];
        if (name == "-maxrate") facts.max_kbps = std::strtod(a[i + 1].c_str(), nullptr);
    }
    facts.audio_disabled = std::find(a.begin(), a.end(), "-an") != a.end();
    return facts;
}

// The pass's own options, placed just before the output file. The two x26x encoders keep their statistics
// in files of their own, named by private options; the others hand theirs to the engine's pass log.
std::vector<std::string> WithPass(std::vector<std::string> a, int pass, double video_kbps,
                                  const std::string& prefix, const std::string& vcodec) {
    // A second sound track is given after the output file ("-map S -acodec C -newaudio"): set aside, so that
    // the pass's options go before the output file, and given back to the second pass only.
    std::vector<std::string> after;
    if (!a.empty() && a.back() == "-newaudio") {
        const auto group = std::find(a.rbegin(), a.rend(), "-map");
        if (group != a.rend()) {
            const auto start = std::next(group).base();
            after.assign(start, a.end());
            a.erase(start, a.end());
        }
    }
    // The first pass writes no sound: the sound tracks chosen by stream go too (the picture is the main one).
    if (pass == 1) {
        for (size_t i = 1; i + 1 < a.size();) {
            if (a[i] == "-map")
                a.erase(a.begin() + long(i), a.begin() + long(i) + 2);
            else
                ++i;
        }
    }
    std::vector<std::string> added = {
        "-b",           std::to_string(std::max(1L, std::lround(video_kbps))) + "k",
        "-pass",        std::to_string(pass),
        "-passlogfile", prefix};
    if (vcodec == "libx264") {
        added.insert(added.end(), {"-stats", prefix + ".x264"});
        // The second pass takes its picture types from the first. A first pass with the encoder's fast
        // settings chose half the B-pictures the full analysis chooses (48 of 250 against 114 on a calm
        // 720p clip), and the second pass then spent 1.5 dB more than one pass at constant quality on the
        // same size: the first pass analyses in full.
        if (pass == 1) added.insert(added.end(), {"-fastfirstpass", "0"});
    } else if (vcodec == "libx265") {
        // The encoder takes one parameter list: the pass joins the level the vector may already give.
        std::string params = "pass=" + std::to_string(pass) + ":stats=" + prefix + ".x265";
        if (pass == 1) params += ":slow-firstpass=0";
        bool joined = false;
        for (size_t i = 1; i + 1 < a.size(); ++i)
            if (a[i] == "-x265-params") {
                a[i + 1] += ":" + params;
                joined = true;
            }
        if (!joined) added.insert(added.end(), {"-x265-params", params});
    }
    if (pass == 1) {
        // The first pass only learns the picture: no sound, no file.
        added.insert(added.end(), {"-an", "-y"});
        bool format_given = false;
        for (size_t i = a.size() - 2; i > 0; --i) {
            if (a[i] == "-i") break;
            if (a[i] == "-f" && i + 1 < a.size() - 1) {
                a[i + 1] = "null";
                format_given = true;
                break;
            }
        }
        if (!format_given) added.insert(added.end(), {"-f", "null"});
        a.back() = "/dev/null";
    }
    a.insert(a.end() - 1, added.begin(), added.end());
    if (pass != 1) a.insert(a.end(), after.begin(), after.end());
    return a;
}

std::string number_text(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

int RunEngine(const std::vector<std::string>& a) {
    std::vector<const char*> argv;
    for (const std::string& entry : a)
        argv.push_back(entry.c_str());
    argv.push_back(nullptr);
    return engine_main(int(a.size()), argv.data());
}

// The folder the statistics live in while the run lasts: under the user's cache folder, made for this run.
std::string MakeStatisticsFolder() {
    std::string root;
    if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && *cache == '/')
        root = cache;
    else if (const char* home = std::getenv("HOME"); home && *home == '/')
        root = std::string(home) + "/.cache";
    else
        root = "/tmp";
    root += "/quillon";
    std::error_code ignored;
    std::filesystem::create_directories(root, ignored);
    std::string pattern = root + "/passes-XXXXXX";
    if (!mkdtemp(pattern.data())) {
        std::fprintf(stderr, "Conversion failed: %s: %s\n", root.c_str(), std::strerror(errno));
        return {};
    }
    return pattern;
}

int64_t FileBytes(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? int64_t(st.st_size) : -1;
}

// The progress every run of the engine shares, as one bar: each run maps its position onto its part of the
// length (`from`, `span`), and nothing reported ever goes back.
struct PassProgress {
    SizeRunReport report = nullptr;
    double length_seconds = 0;
    double from = 0, span = 0;   // the current run's part of the bar, in seconds of the length
    bool writes_file = false;    // the current run writes the output (its size is worth showing)
    int64_t stop_above_bytes = 0; // the current run is stopped once its file has grown past this; 0: never
    bool stopped_for_size = false;
    double highest_seconds = 0;
    int64_t highest_kb = 0;
};
PassProgress progress;

// The next run covers `share` of what is left of the bar after what was shown so far.
void NextRun(double share, bool writes_file, int64_t stop_above_bytes = 0) {
    progress.from = progress.highest_seconds;
    progress.span = (progress.length_seconds - progress.from) * share;
    progress.writes_file = writes_file;
    progress.stop_above_bytes = stop_above_bytes;
    progress.stopped_for_size = false;
}

void OnEngineProgress(const ProgressRecord* record, void*) {
    if (progress.stop_above_bytes > 0 && record->size_kb * 1024 > progress.stop_above_bytes &&
        !progress.stopped_for_size) {
        progress.stopped_for_size = true;
        request_engine_stop();
    }
    if (!progress.report) return;
    // 1e10 stands for "position unknown": it passes as it is, the driver shows no progress for it.
    if (record->time_seconds >= 1e9) {
        progress.report(record->time_seconds, progress.highest_kb);
        return;
    }
    const double within = std::clamp(record->time_seconds, 0.0, progress.length_seconds);
    const double seconds = progress.from + within / progress.length_seconds * progress.span;
    progress.highest_seconds = std::max(progress.highest_seconds, seconds);
    if (progress.writes_file) progress.highest_kb = std::max<int64_t>(progress.highest_kb, record->size_kb);
    progress.report(progress.highest_seconds, progress.highest_kb);
}

// Runs `a` once at the constant quality `crf` (the device's highest rate still holds), stopped as soon as
// its file grows past `limit_bytes`. 0 when the file it wrote fits, 255 when the person stopped it, 1 when
// it did not fit (the file is then written over by the passes), anything else for a failure.
int RunAtQuality(std::vector<std::string> a, double crf, int64_t limit_bytes, SizeRunStopAsked stop_asked) {
    a.insert(a.end() - 1, {"-crf", number_text(crf)});
    NextRun(1.0, true, limit_bytes);
    const int result = RunEngine(a);
    if (result == 255 && progress.stopped_for_size && !(stop_asked && stop_asked())) return 1;
    if (result != 0) return result;
    const int64_t written = FileBytes(a.back());
    if (written >= 0 && written <= limit_bytes) return 0;
    return 1;
}

} // namespace

double TakeQuality(std::vector<std::string>& a) {
    double quality = 0;
    for (size_t i = 1; i + 1 < a.size();) {
        if (a[i] != "-crf") {
            ++i;
            continue;
        }
        quality = std::strtod(a[i + 1].c_str(), nullptr);
        a.erase(a.begin() + long(i), a.begin() + long(i) + 2);
    }
    return quality;
}

int64_t TakeSizeLimit(std::vector<std::string>& a) {
    int64_t limit = 0;
    for (size_t i = 1; i < a.size();) {
        if (a[i] != "-sizelimit") {
            ++i;
            continue;
        }
        const std::string value = i + 1 < a.size() ? a[i + 1] : "";
        char* end = nullptr;
        const long long bytes = std::strtoll(value.c_str(), &end, 10);
        limit = value.empty() || *end != '\0' || bytes <= 0 ? -1 : bytes;
        a.erase(a.begin() + long(i), a.begin() + long(std::min(a.size(), i + 2)));
    }
    return limit;
}

int RunWithinSize(const std::vector<std::string>& arguments, int64_t limit_bytes, SizeRunReport report,
                  SizeRunStopAsked stop_asked) {
    if (arguments.size() < 4 || limit_bytes <= 0) {
        std::fprintf(stderr,
                     "Conversion failed: A size limit needs an input, an output and a number of bytes\n");
        return 1;
    }
    RunFacts facts = FactsOf(arguments);
    MediaInfo info;
    if (facts.input.empty() || !probe_media_file(facts.input, info)) {
        std::fprintf(
            stderr,
            "Conversion failed: %s: the length of the video cannot be read, so no size limit can be kept\n",
            facts.input.c_str());
        return 1;
    }
    double seconds = std::max(0.0, double(info.duration) - facts.start_seconds);
    if (facts.length_seconds > 0) seconds = std::min(seconds, facts.length_seconds);
    if (seconds <= 0) {
        std::fprintf(stderr, "Conversion failed: %s: nothing to convert after the start\n",
                     facts.input.c_str());
        return 1;
    }
    std::vector<std::string> base = arguments;
    const double quality = TakeQuality(base);
    double audio_kbps = 0;
    if (info.has_audio && !facts.audio_disabled) {
        audio_kbps = facts.audio_kbps > 0 ? facts.audio_kbps : kDefaultAudioKbps;
        // The sound's rate is part of the budget: it must be the one the encoder uses.
        if (facts.audio_kbps <= 0) base.insert(base.end() - 1, {"-ab", "128k"});
    }
    double video_kbps = VideoKbpsForSize(limit_bytes, seconds, audio_kbps);
    if (video_kbps < kSmallestVideoKbps) {
        std::fprintf(stderr,
                     "Conversion failed: A size limit of %lld bytes is too small for %.1f s of video\n",
                     static_cast<long long>(limit_bytes), seconds);
        return 1;
    }

    // A short video may be given more than its device takes: the device's rate wins, and the file stays
    // smaller than the limit.
    const auto within_device = [&facts](double kbps) {
        return facts.max_kbps > 0 ? std::min(kbps, facts.max_kbps) : kbps;
    };
    video_kbps = within_device(video_kbps);

    const std::string folder = MakeStatisticsFolder();
    if (folder.empty()) return 1;
    const std::string prefix = folder + "/pass";
    const std::string& output = base.back();
    progress = {};
    progress.report = report;
    progress.length_seconds = seconds;
    set_progress_hook(OnEngineProgress, nullptr);

    // A limit is a limit, not a target: a file that fits at the profile's quality is kept as it is, never
    // inflated to the limit. Only one that does not fit is coded in two passes to just under it.
    int result = 1;
    if (quality > 0) {
        result = RunAtQuality(base, quality, limit_bytes, stop_asked);
        if (result == 0) {
            std::fprintf(stderr, "%s: %lld bytes at quality %s, within the limit of %lld\n", output.c_str(),
                         static_cast<long long>(FileBytes(output)), number_text(quality).c_str(),
                         static_cast<long long>(limit_bytes));
        } else if (result == 1) {
            std::fprintf(stderr, "%s: quality %s does not fit in %lld bytes; coding in two passes\n",
                         output.c_str(), number_text(quality).c_str(), static_cast<long long>(limit_bytes));
        }
    }
    if (result == 1) {
        NextRun(0.5, false);
        result = RunEngine(WithPass(base, 1, video_kbps, prefix, facts.vcodec));
        // A file that would not fit is coded again at most twice, each time aimed by what the last one showed,
        // and never again once a higher rate no longer makes it grow (a picture that needs no more).
        int64_t last_written = -1;
        for (int attempt = 0; result == 0 && attempt < 3; ++attempt) {
            if (stop_asked && stop_asked()) {
                result = 255;
                break;
            }
            NextRun(attempt == 0 ? 1.0 : 0.0, true);
            result = RunEngine(WithPass(base, 2, video_kbps, prefix, facts.vcodec));
            if (result != 0) break;
            const int64_t written = FileBytes(output);
            if (written < 0 || LandsInSizeBand(written, limit_bytes)) break;
            if (written <= limit_bytes && last_written >= 0 && written < last_written + last_written / 20) break;
            std::fprintf(stderr, "%s: %lld bytes for a limit of %lld; coding again\n", output.c_str(),
                         static_cast<long long>(written), static_cast<long long>(limit_bytes));
            const double corrected =
                within_device(CorrectedVideoKbps(video_kbps, written, limit_bytes, seconds, audio_kbps));
            if (written <= limit_bytes && corrected <= video_kbps) break; // under the band at the device's rate
            video_kbps = corrected;
            last_written = written;
        }
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);

    if (result == 0 && FileBytes(output) > limit_bytes) {
        std::fprintf(
            stderr, "Conversion failed: %s: the video does not fit in its size limit; the file was removed\n",
            output.c_str());
        std::remove(output.c_str());
        result = 1;
    }
    return result;
}
