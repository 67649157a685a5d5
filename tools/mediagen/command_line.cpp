/*
 * Turns the quillon-mediagen arguments into a CommandLine: a ClipSpec of clip settings, the one
 * output path, and the help and film switches. parse_command_line walks the arguments once, in
 * order. Value-less flags are matched by exact name first. Any other argument that starts with '-'
 * takes the next argument as its value and passes it to one of the small parsers in the anonymous
 * namespace, which write straight into the spec. Each parser accepts only text it consumes
 * completely.
 */
#include "tools/mediagen/command_line.h"

#include <charconv>
#include <cmath>
#include <string_view>

namespace mediagen {

// Nothing reads this text to decide which options take a value. That comes from the list of
// value-less flag names in parse_command_line, so a new option has to be added in both places.
const char* const command_usage =
    "usage: quillon-mediagen [--container C] [--duration S] [--size WxH] [--fps N[/D]] [--time-base N/D]\n"
    "                        [--bitrate KBPS] [--no-video] [--no-audio] [--rate HZ] [--channels N]\n"
    "                        [--start S] [--video-start S] [--audio-start S] [--composition-offset S]\n"
    "                        [--byte-audio] [--no-index] [--multi-bitrate] [--b-frames] [--lead-in S]\n"
    "                        [--movie-timescale N] [--stray-pts S] [--stray-dts S] [--key-frames S]\n"
    "                        [--cover-art] [--attachment] [--audio-spacing S] [--announce S]\n"
    "                        [--video-codec C] [--pixel-format F] [--rotate DEG] [--mirrored] "
    "[--interlaced]\n"
    "                        [--stray-picture N] [--stray-audio N:COUNT:S] [--audio-hole AT:LENGTH]\n"
    "                        [--audio-seconds S] [--audio-ticks N] [--tick-dts] [--pixel-aspect N:D]\n"
    "                        [--missing N,N,...] [--high-motion] [--colour-chart L] [--film]\n"
    "                        OUTPUT\n"
    "containers: avi, divx, xvid, mpg, dat, vob, ts, ts-h264, wmv, asf, flv, flv-h264, swf, mov, mp4, 3gp, "
    "mkv, rm\n"
    "            (default avi)\n"
    "quirks of other producers' files:\n"
    "  --video-start S, --audio-start S  that stream starts S seconds after --start\n"
    "  --composition-offset S            every picture is shown S seconds after it is decoded\n"
    "  --byte-audio                      AVI: VBR MP3 declared with one-byte samples (time counts bytes)\n"
    "  --no-index                        AVI: no index at all\n"
    "  --multi-bitrate                   ASF: three video streams, only the second with pictures\n"
    "  --stray-pts S, --stray-dts S      MPEG-PS: the middle picture's presentation time (needs\n"
    "                                    --composition-offset), or both its times, S seconds off\n"
    "  --b-frames                        mov, mp4, 3gp: pictures stored out of order\n"
    "  --lead-in S                       mov, mp4, 3gp: S seconds before the start, cut by an edit list\n"
    "  --movie-timescale N               mov, mp4, 3gp: edit list times in 1/N s (1: whole seconds)\n"
    "  --key-frames S                    key frames S seconds apart, none between them\n"
    "  --cover-art                       mp4: a PNG attached picture beside the video\n"
    "  --attachment                      mkv: a PNG image attached to the file\n"
    "  --audio-spacing S                 mov, mp4, 3gp: sound packets of one frame stamped S seconds apart\n"
    "  --announce S                      AVI: the headers announce S seconds, the data holds the clip\n"
    "  --stray-picture N                 MPEG-PS: the picture given stray times (default: the middle one)\n"
    "  --stray-audio N:COUNT:S           mkv: COUNT sound packets from packet N on stamped at S seconds\n"
    "  --audio-hole AT:LENGTH            the sound packets from AT seconds on for LENGTH are left out\n"
    "  --audio-seconds S                 the sound lasts S seconds instead of as long as the picture\n"
    "  --audio-ticks N                   AVI: the sound's header states N times its rate (stamps count\n"
    "                                    packets in ticks of 1/N of a packet)\n"
    "  --tick-dts                        mov, mp4, 3gp: decoding times and durations of one tick\n"
    "  --pixel-aspect N:D                H.264: the pixel aspect the picture's header states\n"
    "  --missing N,N,...                 those pictures (from 0) are left out, the rest keep their stamps\n"
    "pictures as cameras and phones store them:\n"
    "  --video-codec C                   avi, mov: mjpeg or dvvideo instead of the usual encoder\n"
    "  --pixel-format F                  the encoder's pixel format (yuv420p10le, yuvj422p, yuv444p, ...)\n"
    "  --rotate DEG, --mirrored          mov, mp4, 3gp: stored turned, with a display matrix (90/180/270)\n"
    "  --interlaced                      vob, ts: MPEG-2 coded in fields, top first\n"
    "  --high-motion                     fresh noise over the lower half of every picture\n"
    "  --colour-chart L                  H.264: colour bars in sdr (BT.709), pq or hlg (10-bit BT.2020)\n"
    "  --film                            an MKV (of --duration and --size) with English and German sound, "
    "English\n"
    "                                    text and German picture subtitles, chapters, and OUTPUT.en.srt "
    "beside it\n";

namespace {

// Succeeds only if the whole text is a base-10 int in range: "-5" parses, while "+5", " 5", "12x"
// and "99999999999" fail. On a trailing-character failure the parsed prefix may already be in
// *value, so callers must go by the return value.
bool parse_int(std::string_view text, int* value) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *value);
    return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}

// Same whole-text rule for a double, in plain or exponent form ("1.5", "2e-3"). "inf" and "nan"
// parse but are then rejected by the isfinite check.
bool parse_seconds(std::string_view text, double* value) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *value);
    return !text.empty() && ec == std::errc() && end == text.data() + text.size() && std::isfinite(*value);
}

// Splits at the first 'x' or 'X', so "1920x1080" gives 1920 and 1080. "x1080" fails on the empty
// width, and "1920x" fails on the empty height.
bool parse_size(std::string_view text, int* width, int* height) {
    const auto x = text.find_first_of("xX");
    return x != std::string_view::npos && parse_int(text.substr(0, x), width) &&
           parse_int(text.substr(x + 1), height);
}

bool parse_ratio(std::string_view text, AVRational* ratio, bool needs_denominator) {
    const auto slash = text.find('/');
    // A bare number is a whole ratio: "30" gives 30/1 for --fps. --time-base passes
    // needs_denominator, so there "25" is rejected.
    if (slash == std::string_view::npos) {
        ratio->den = 1;
        return !needs_denominator && parse_int(text, &ratio->num);
    }
    // "30000/1001" gives 30000 over 1001. When a slash is present, den comes only from the text
    // after it.
    return parse_int(text.substr(0, slash), &ratio->num) && parse_int(text.substr(slash + 1), &ratio->den);
}

// "A:B", two numbers of seconds.
bool parse_pair(std::string_view text, double* first, double* second) {
    // Splits at the first colon, so "10:2.5" gives 10 and 2.5. "1:2:3" fails because "2:3" is not
    // a number.
    const auto colon = text.find(':');
    return colon != std::string_view::npos && parse_seconds(text.substr(0, colon), first) &&
           parse_seconds(text.substr(colon + 1), second);
}

// "N:COUNT:S": the first stray sound packet, how many, and the time they are stamped at.
bool parse_stray_audio(std::string_view text, ClipSpec* spec) {
    // "12:3:4.5" means packet 12, count 3, at 4.5 seconds. Each part is written into the spec as
    // it parses, so a failure on a later part can leave earlier fields changed.
    const auto colon = text.find(':');
    if (colon == std::string_view::npos || !parse_int(text.substr(0, colon), &spec->stray_audio_packet))
        return false;
    const std::string_view rest = text.substr(colon + 1);
    const auto second = rest.find(':');
    return second != std::string_view::npos && parse_int(rest.substr(0, second), &spec->stray_audio_count) &&
           parse_seconds(rest.substr(second + 1), &spec->stray_audio_seconds);
}

// "3,7,9" gives {3, 7, 9}, in the order written and with duplicates kept. A trailing comma, as in
// "3,", ends the loop with {3}. A leading or doubled comma hands an empty piece to parse_int and
// fails.
bool parse_picture_list(std::string_view text, std::vector<int>* pictures) {
    // Clearing first means a repeated --missing replaces the earlier list instead of adding to it.
    pictures->clear();
    while (!text.empty()) {
        const auto comma = text.find(',');
        int picture = 0;
        if (!parse_int(text.substr(0, comma), &picture)) return false;
        pictures->push_back(picture);
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
    }
    // An empty value yields no pictures and so counts as malformed.
    return !pictures->empty();
}

// "4:3" gives num 4 and den 3. Both parts must be whole ints.
bool parse_aspect(std::string_view text, AVRational* aspect) {
    const auto colon = text.find(':');
    return colon != std::string_view::npos && parse_int(text.substr(0, colon), &aspect->num) &&
           parse_int(text.substr(colon + 1), &aspect->den);
}

} // namespace

// Resetting *command first means every field not named on the command line keeps its default. When
// the same option appears twice, the later value wins. Error returns use the comma operator: the
// message is stored, then false is returned.
bool parse_command_line(const std::vector<std::string>& args, CommandLine* command, std::string* error) {
    *command = CommandLine{};
    ClipSpec& spec = command->spec;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Help returns at once, with no output file needed and later arguments left unread. An
        // earlier bad argument still fails before this point is reached.
        if (arg == "-h" || arg == "--help") {
            command->help = true;
            return true;
        }
        if (arg == "--no-video") {
            spec.video = false;
            continue;
        }
        if (arg == "--no-audio") {
            spec.audio = false;
            continue;
        }
        if (arg == "--byte-audio") {
            spec.byte_based_audio = true;
            continue;
        }
        if (arg == "--multi-bitrate") {
            spec.multi_bitrate_video = true;
            continue;
        }
        if (arg == "--no-index") {
            spec.no_index = true;
            continue;
        }
        if (arg == "--b-frames") {
            spec.b_frames = true;
            continue;
        }
        if (arg == "--cover-art") {
            spec.cover_art = true;
            continue;
        }
        if (arg == "--attachment") {
            spec.image_attachment = true;
            continue;
        }
        if (arg == "--mirrored") {
            spec.mirrored = true;
            continue;
        }
        if (arg == "--high-motion") {
            spec.high_motion = true;
            continue;
        }
        if (arg == "--film") {
            command->film = true;
            continue;
        }
        if (arg == "--tick-dts") {
            spec.tick_decoding_times = true;
            continue;
        }
        if (arg == "--interlaced") {
            spec.interlaced = true;
            continue;
        }
        // A lone "-" is not an option and falls through to become the output path. Because the
        // value is simply the next argument, a negative number works as a value, as in "--start
        // -2".
        if (arg.size() > 1 && arg[0] == '-') {
            // The value is taken before the name is checked, so an unknown option given last is
            // reported as a missing value rather than as unknown.
            if (i + 1 >= args.size()) return *error = "missing value after " + arg, false;
            const std::string& value = args[++i];
            bool ok = true;
            // Text options (container, codec, pixel format, colour chart) are stored as given.
            // Their names are not checked against the lists in the usage text here.
            if (arg == "--container")
                spec.container = value;
            else if (arg == "--duration")
                ok = parse_seconds(value, &spec.duration_seconds);
            else if (arg == "--size")
                ok = parse_size(value, &spec.width, &spec.height);
            else if (arg == "--fps")
                ok = parse_ratio(value, &spec.frame_rate, false);
            else if (arg == "--time-base")
                ok = parse_ratio(value, &spec.video_time_base, true);
            else if (arg == "--bitrate")
                ok = parse_int(value, &spec.video_bitrate_kbps);
            else if (arg == "--rate")
                ok = parse_int(value, &spec.sample_rate);
            else if (arg == "--channels")
                ok = parse_int(value, &spec.channels);
            else if (arg == "--start")
                ok = parse_seconds(value, &spec.start_time_seconds);
            else if (arg == "--video-start")
                ok = parse_seconds(value, &spec.video_start_seconds);
            else if (arg == "--audio-start")
                ok = parse_seconds(value, &spec.audio_start_seconds);
            else if (arg == "--stray-pts")
                ok = parse_seconds(value, &spec.stray_pts_seconds);
            else if (arg == "--stray-dts")
                ok = parse_seconds(value, &spec.stray_dts_seconds);
            else if (arg == "--movie-timescale")
                ok = parse_int(value, &spec.movie_timescale);
            else if (arg == "--lead-in")
                ok = parse_seconds(value, &spec.hidden_lead_in_seconds);
            else if (arg == "--video-codec")
                spec.video_codec = value;
            else if (arg == "--pixel-format")
                spec.pixel_format = value;
            else if (arg == "--colour-chart")
                spec.colour_chart = value;
            else if (arg == "--rotate")
                ok = parse_int(value, &spec.rotation_degrees);
            else if (arg == "--composition-offset")
                ok = parse_seconds(value, &spec.composition_offset_seconds);
            else if (arg == "--key-frames")
                ok = parse_seconds(value, &spec.key_frame_seconds);
            else if (arg == "--audio-spacing")
                ok = parse_seconds(value, &spec.audio_packet_spacing_seconds);
            else if (arg == "--announce")
                ok = parse_seconds(value, &spec.announced_seconds);
            else if (arg == "--stray-picture")
                ok = parse_int(value, &spec.stray_picture);
            else if (arg == "--stray-audio")
                ok = parse_stray_audio(value, &spec);
            else if (arg == "--audio-hole")
                ok = parse_pair(value, &spec.audio_hole_at_seconds, &spec.audio_hole_seconds);
            else if (arg == "--audio-seconds")
                ok = parse_seconds(value, &spec.audio_seconds);
            else if (arg == "--audio-ticks")
                ok = parse_int(value, &spec.audio_tick_divisor);
            else if (arg == "--pixel-aspect")
                ok = parse_aspect(value, &spec.pixel_aspect);
            else if (arg == "--missing")
                ok = parse_picture_list(value, &spec.missing_pictures);
            else
                return *error = "unknown option " + arg, false;
            // The message quotes the raw value. For the multi-part options (stray audio, picture
            // lists), parts parsed before the failure may already be stored, but the false return
            // tells the caller to discard the whole command.
            if (!ok) return *error = "bad value '" + value + "' for " + arg, false;
            continue;
        }
        // Exactly one argument may be the output path; a second one fails even if it comes after
        // all the options.
        if (!command->output.empty()) return *error = "more than one output file", false;
        command->output = arg;
    }
    // Without an output path there is nothing to write, so this fails unless --help returned
    // earlier.
    if (command->output.empty()) return *error = "no output file", false;
    return true;
}

} // namespace mediagen
