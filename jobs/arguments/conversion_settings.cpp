#include "jobs/arguments/conversion_settings.h"

#include <charconv>

namespace {

// Numbers go into the vector in the C locale's notation whatever locale the process runs in: a window
// toolkit switches to the user's locale, and the engine reads "12.50", never "12,50".
std::string Fixed(double value, int precision, const char* suffix = "") {
    char buffer[400];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, precision);
    return std::string(buffer, result.ptr) + suffix;
}

std::string Integer(int value, const char* suffix = "") {
    return std::to_string(value) + suffix;
}

// The quality a size-limited file is first coded at when its settings name none: what the phone profiles
// use, on each encoder's own scale (H.265's numbers sit about five above H.264's for the same picture).
int SizeLimitFirstQuality(const std::string& vcodec) {
    return vcodec == "libx265" ? 27 : 22;
}

bool IsX26x(const std::string& vcodec) {
    return vcodec == "libx264" || vcodec == "libx265";
}

// The encoders' presets behind the Encoder speed choice; Balanced gives none, so the encoder's own default
// (medium) codes as it always did.
const char* PresetFor(const std::string& encoder_speed) {
    if (encoder_speed == "faster") return "veryfast";
    if (encoder_speed == "better") return "slow";
    return nullptr;
}

} // namespace

void ConversionSettings::BuildArguments() {
    ArgumentVector& a = arguments;
    a.Clear();
    a.Add("-y", "");
    a.Add("-i", input_file);
    // Before -ss: an input opened after it would be sought instead of the output cut.
    if (!subtitle_input.empty()) a.Add("-subtitle_input", subtitle_input);
    if (start_time > 0) a.Add("-ss", Fixed(start_time, 2));
    if (end_time > start_time) a.Add("-t", Fixed(end_time - start_time, 2));
    if (!title.empty()) a.Add("-title", title);
    if (!target.empty()) a.Add("-target", target);
    if (bitexact > 0) a.Add("-bitexact", "");
    // Main and High code with CABAC and B-frames; the engine's player defaults would hold them back to
    // Baseline's tools.
    const bool rich_profile = video_profile == "main" || video_profile == "high";
    if (level > 0) a.Add("-level", Integer(level));
    if (coder >= 0)
        a.Add("-coder", Integer(coder));
    else if (vcodec == "libx264" && rich_profile)
        a.Add("-coder", "1");
    if (buffer_size > 0) a.Add("-bufsize", Integer(buffer_size, "k"));
    if (max_rate > 0) a.Add("-maxrate", Integer(max_rate, "k"));
    if (gop_size > 0) a.Add("-g", Integer(gop_size));
    if (!vcodec.empty()) a.Add("-vcodec", vcodec);
    if (vcodec == "libx264" && !video_profile.empty()) a.Add("-profile", video_profile);
    if ((vcodec == "libx264" && rich_profile) || vcodec == "libx265") a.Add("-bf", "3");
    if (vcodec == "libx265") {
        // Players that take H.265 from MP4 look for the hvc1 tag; the encoder takes its level only here.
        a.Add("-vtag", "hvc1");
        if (level > 0) a.Add("-x265-params", "level-idc=" + Integer(level));
    }
    if (IsX26x(vcodec))
        if (const char* preset = PresetFor(encoder_speed)) a.Add("-preset", preset);
    if (width > 0 && height > 0) a.Add("-s", Integer(width) + "X" + Integer(height));
    if (frame_rate > 0) a.Add("-r", Fixed(frame_rate, 6));
    // The box and the cap act on the source's (or the asked) size and rate, so they follow -i, -s and -r.
    if (max_width > 0 && max_height > 0) a.Add("-maxsize", Integer(max_width) + "x" + Integer(max_height));
    if (max_frame_rate > 0) a.Add("-rmax", Fixed(max_frame_rate, 6));
    // One measure of quality: a size limit, else a constant quality (H.264 and H.265 only), else a bit rate.
    // A size limit comes with the quality its file is first tried at, kept when it fits.
    if (size_limit_mb > 0) {
        a.Add("-sizelimit", std::to_string(static_cast<long long>(size_limit_mb * 1e6)));
        if (IsX26x(vcodec)) a.Add("-crf", Integer(quality > 0 ? quality : SizeLimitFirstQuality(vcodec)));
    } else if (quality > 0 && IsX26x(vcodec))
        a.Add("-crf", Integer(quality));
    else if (video_bitrate > 0)
        a.Add("-b", Integer(video_bitrate, "k"));
    if (bitrate_tolerance > 0) a.Add("-bt", Integer(bitrate_tolerance, "k"));
    if (video_disabled > 0) a.Add("-vn", "");
    if (!aspect.empty()) a.Add("-aspect", aspect);
    if (!acodec.empty()) a.Add("-acodec", acodec);
    if (volume > 0) a.Add("-vol", Integer(volume));
    if (channels > 0) a.Add("-ac", Integer(channels));
    if (audio_bitrate > 0) a.Add("-ab", Fixed(audio_bitrate, 6, "k"));
    if (sample_rate > 0) a.Add("-ar", Integer(sample_rate));
    if (!author.empty()) a.Add("-author", author);
    if (!album.empty()) a.Add("-album", album);
    if (!comment.empty()) a.Add("-comment", comment);
    if (!year.empty()) a.Add("-year", year);
    if (!track.empty()) a.Add("-track", track);
    if (!format.empty()) a.Add("-f", format);
    for (const std::string& argument : track_arguments)
        a.Add(argument, "");
    a.Add(output_file, "");
    for (const std::string& argument : after_output_arguments)
        a.Add(argument, "");
}

int ConversionSettings::Run() {
    BuildArguments();
    m_running = true;
    m_clear_after_run = false;
    const int result = run_engine_guarded(arguments.Entries());
    m_running = false;
    // A stop during the run, or an exception that left the engine (the guarded call has then requested the
    // stop), leaves the vector empty.
    if (result == -1 || m_clear_after_run) arguments.Clear();
    return result;
}

void ConversionSettings::Stop() {
    request_engine_stop();
    // The running engine may still read its argument texts; Run empties the vector when the engine returns.
    if (m_running)
        m_clear_after_run = true;
    else
        arguments.Clear();
}

void ConversionSettings::SetProgressHook(ProgressCallback callback, void* context) {
    set_progress_hook(callback, context);
}

bool ConversionSettings::ProbeFile(const std::string& path, MediaInfo& info) {
    return probe_media_file(path, info) != 0;
}
