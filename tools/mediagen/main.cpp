// quillon-mediagen: writes one test clip from the command line.
#include "tools/mediagen/mediagen.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

constexpr const char* usage =
    "usage: quillon-mediagen [--container C] [--duration S] [--size WxH] [--fps N[/D]] [--no-video]\n"
    "                        [--no-audio] [--rate HZ] [--channels N] [--start S] OUTPUT\n"
    "containers: avi, divx, xvid, mpg, dat, vob, wmv, asf, flv, swf, mov, mp4, rm (default avi)\n";

bool parse_int(std::string_view text, int* value) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *value);
    return ec == std::errc() && end == text.data() + text.size();
}

bool parse_double(const std::string& text, double* value) {
    if (text.empty()) return false;
    char* end = nullptr;
    *value = std::strtod(text.c_str(), &end);
    return end == text.c_str() + text.size();
}

bool parse_size(std::string_view text, int* width, int* height) {
    const auto x = text.find_first_of("xX");
    return x != std::string_view::npos && parse_int(text.substr(0, x), width) &&
           parse_int(text.substr(x + 1), height);
}

bool parse_rate(std::string_view text, AVRational* rate) {
    const auto slash = text.find('/');
    rate->den = 1;
    if (slash == std::string_view::npos) return parse_int(text, &rate->num);
    return parse_int(text.substr(0, slash), &rate->num) && parse_int(text.substr(slash + 1), &rate->den);
}

int bad(const std::string& message) {
    std::fprintf(stderr, "quillon-mediagen: %s\n%s", message.c_str(), usage);
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    mediagen::ClipSpec spec;
    std::string output;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--no-video") {
            spec.video = false;
            continue;
        }
        if (arg == "--no-audio") {
            spec.audio = false;
            continue;
        }
        if (arg == "-h" || arg == "--help") {
            std::fputs(usage, stdout);
            return 0;
        }
        if (arg.starts_with("--")) {
            if (i + 1 >= argc) return bad("missing value after " + arg);
            const std::string value = argv[++i];
            bool ok = true;
            if (arg == "--container")
                spec.container = value;
            else if (arg == "--duration")
                ok = parse_double(value, &spec.duration_seconds);
            else if (arg == "--size")
                ok = parse_size(value, &spec.width, &spec.height);
            else if (arg == "--fps")
                ok = parse_rate(value, &spec.frame_rate);
            else if (arg == "--rate")
                ok = parse_int(value, &spec.sample_rate);
            else if (arg == "--channels")
                ok = parse_int(value, &spec.channels);
            else if (arg == "--start")
                ok = parse_double(value, &spec.start_time_seconds);
            else
                return bad("unknown option " + arg);
            if (!ok) return bad("bad value '" + value + "' for " + arg);
            continue;
        }
        if (!output.empty()) return bad("more than one output file");
        output = arg;
    }
    if (output.empty()) return bad("no output file");

    std::string error;
    if (!mediagen::make_clip(output, spec, &error)) {
        std::fprintf(stderr, "quillon-mediagen: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
