// The target option: whole groups of settings for VCD, SVCD, DVD and DV in the PAL, NTSC or film norm.
#include "engine/input/input_file.h"
#include "engine/options/option_handlers.h"

#include <cstdio>
#include <cstring>

namespace {

enum Norm { norm_unknown = -1, norm_pal = 0, norm_ntsc = 1, norm_film = 2 };

// 25000 is PAL, 29970 and 23976 are NTSC (film is never guessed); anything else says nothing.
Norm norm_of_rate(int frames_per_kilosecond) {
    if (frames_per_kilosecond == 25000) return norm_pal;
    if (frames_per_kilosecond == 29970 || frames_per_kilosecond == 23976) return norm_ntsc;
    return norm_unknown;
}

Norm guess_norm() {
    // Reads the -r setting and the opened inputs as they stand when this option is parsed, so only
    // a rate or input given before the target on the command line can decide the norm. A zero
    // denominator means the rate is not read.
    const AVRational r = engine.settings.r;
    if (r.den != 0) {
        // The rate is multiplied by 1000 and truncated: 30000/1001 gives 29970.03, read as 29970
        // and so NTSC; 24000/1001 gives 23976, also NTSC.
        const Norm norm = norm_of_rate(int(r.num * 1000.0 / r.den));
        if (norm != norm_unknown) return norm;
    }
    // Only video streams are examined, input by input and stream by stream. The first whose rate
    // names a norm decides, and a stream with an unknown rate is passed over.
    for (const InputFile& file : engine.input_files)
        for (unsigned i = 0; i < file.context->nb_streams; ++i) {
            const AVStream* stream = file.context->streams[i];
            if (stream->codecpar->codec_type != AVMEDIA_TYPE_VIDEO) continue;
            const AVRational tb = codec_time_base(stream);
            // A zero numerator would divide by zero in the next line.
            if (tb.num == 0) continue;
            // Uses integer arithmetic on the inverted time base: 1/25 gives 25000, and 1001/30000
            // gives 29970.
            const Norm norm = norm_of_rate(int(int64_t(tb.den) * 1000 / tb.num));
            if (norm != norm_unknown) return norm;
        }
    return norm_unknown;
}

// Codec and muxer options of the presets; a name the libraries do not know is skipped quietly.
void preset_default(const char* name, const char* value) {
    (void)set_default_option_quietly(name, value);
}

} // namespace

void opt_target(const char* text) {
    EngineSettings& s = engine.settings;
    Norm norm = norm_unknown;
    const char* name = text;
    if (std::strncmp(text, "pal-", 4) == 0) {
        norm = norm_pal;
        name = text + 4;
    } else if (std::strncmp(text, "ntsc-", 5) == 0) {
        norm = norm_ntsc;
        name = text + 5;
    } else if (std::strncmp(text, "film-", 5) == 0) {
        norm = norm_film;
        name = text + 5;
    } else {
        // Without a prefix the whole text is the target name. Nothing has been changed yet, so a
        // failed guess leaves every setting as it was.
        norm = guess_norm();
        if (norm == norm_unknown) {
            std::fprintf(stderr, "Could not determine norm (PAL/NTSC/NTSC-Film) for target.\n");
            std::fprintf(stderr, "Please prefix target with \"pal-\", \"ntsc-\" or \"film-\",\n");
            std::fprintf(stderr, "or set a framerate with \"-r xxx\".\n");
            ++engine.setup_errors;
            return;
        }
        // Only PAL or NTSC can be printed here, since guessing never yields film.
        if (s.v) std::fprintf(stderr, "Assuming %s for target.\n", norm == norm_pal ? "PAL" : "NTSC");
    }

    const bool pal = norm == norm_pal;
    // Film shares NTSC's key-frame interval of 18 but gets its own rate of 24000/1001.
    const char* rate = pal ? "25" : norm == norm_ntsc ? "30000/1001" : "24000/1001";
    // The key-frame interval is the library's "g" (older libraries called it "gop").
    const char* gop = pal ? "15" : "18";

    // Names are compared after the norm prefix. dvd is tested before the dv prefix match below,
    // which would otherwise take it.
    if (std::strcmp(name, "vcd") == 0) {
        opt_video_codec("mpeg1video");
        opt_audio_codec("mp2");
        opt_format("vcd");
        opt_frame_size(pal ? "352x288" : "352x240");
        opt_frame_rate(rate);
        preset_default("g", gop);
        preset_default("b", "1150000");
        preset_default("maxrate", "1150000");
        preset_default("minrate", "1150000");
        preset_default("bufsize", "327680");
        preset_default("ab", "224000");
        // Sample rate and channel count are written straight into the settings rather than through
        // the catch-all. svcd and dvd leave the channel count as it was.
        s.ar = 44100;
        s.ac = 2;
        preset_default("packetsize", "2324");
        preset_default("muxrate", "1411200");
        // The VCD standard wants a smaller first delay than other MPEG files.
        s.muxpreload = 0.44f;
    } else if (std::strcmp(name, "svcd") == 0) {
        opt_video_codec("mpeg2video");
        opt_audio_codec("mp2");
        opt_format("svcd");
        opt_frame_size(pal ? "480x576" : "480x480");
        opt_frame_rate(rate);
        preset_default("g", gop);
        preset_default("b", "2040000");
        preset_default("maxrate", "2516000");
        preset_default("minrate", "0");
        preset_default("bufsize", "1835008");
        preset_default("flags", "+SCAN_OFFSET");
        preset_default("ab", "224000");
        s.ar = 44100;
        preset_default("packetsize", "2324");
    } else if (std::strcmp(name, "dvd") == 0) {
        opt_video_codec("mpeg2video");
        opt_audio_codec("ac3");
        opt_format("dvd");
        opt_frame_size(pal ? "720x576" : "720x480");
        opt_frame_rate(rate);
        preset_default("g", gop);
        preset_default("b", "6000000");
        preset_default("maxrate", "9000000");
        preset_default("minrate", "0");
        preset_default("bufsize", "1835008");
        preset_default("packetsize", "2048");
        preset_default("muxrate", "10080000");
        preset_default("ab", "448000");
        s.ar = 48000;
    } else if (std::strncmp(name, "dv", 2) == 0) {
        opt_format("dv");
        opt_frame_size(pal ? "720x576" : "720x480");
        // dv50 picks yuv422p in any norm; other dv names pick yuv420p for PAL and yuv411p for NTSC
        // and film.
        opt_pix_fmt(std::strncmp(name, "dv50", 4) == 0 ? "yuv422p" : pal ? "yuv420p" : "yuv411p");
        opt_frame_rate(rate);
        s.ar = 48000;
        s.ac = 2;
    } else {
        // An unknown name reaches here with no setting changed, since every branch above is
        // skipped.
        std::fprintf(stderr, "Unknown target: %s\n", name);
        ++engine.setup_errors;
    }
}
