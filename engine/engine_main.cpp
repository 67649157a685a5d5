#include "engine/engine_state.h"
#include "engine/option_table.h"
#include "engine/output_file.h"

#include <cstdio>

// Holders of library options set by name through the catch-all option; streams and files copy from them.
bool create_option_defaults()
{
    for (int type = 0; type < media_type_count; ++type) {
        CodecContextPtr defaults(avcodec_alloc_context3(nullptr));
        if (!defaults) return false;
        defaults->codec_type = AVMediaType(type);
        engine.codec_option_defaults[type] = std::move(defaults);
    }
    engine.format_option_defaults.reset(avformat_alloc_context());
    engine.scaler_option_defaults.reset(
        sws_getContext(16, 16, AVPixelFormat(0), 16, 16, AVPixelFormat(0), engine.sws_flags, nullptr, nullptr, nullptr));
    return engine.format_option_defaults && engine.scaler_option_defaults;
}

int engine_main(int argc, const char* const* argv)
{
    reset_engine_settings();
    if (!create_option_defaults()) {
        std::fprintf(stderr, "%s: memory allocation error occured\n", argc > 0 ? argv[0] : "quillon");
        release_run_state();
        return 1;
    }

    parse_arguments(argc, argv, option_table, open_output_file);

    if (engine.output_files.empty()) {
        std::fprintf(stderr, "Must supply at least one output file\n");
        release_run_state();
        return 1;
    }
    if (engine.input_files.empty()) {
        std::fprintf(stderr, "Must supply at least one input file\n");
        // Nothing will be written: leave no empty file behind.
        discard_created_outputs();
        release_run_state();
        return 1;
    }

    const int64_t t0 = process_user_time();
    // The transcode is not wired in yet: a run parses, opens its inputs and creates its outputs, then
    // releases them.
    const int64_t t1 = process_user_time();
    if (engine.settings.benchmark) std::printf("bench: utime=%0.3fs\n", double(t1 - t0) * 0.000001);

    release_run_state();
    return host_hooks.stop_flag ? 255 : 0;
}

int run_engine_guarded(std::vector<std::string>& arguments)
{
    try {
        std::vector<const char*> argv;
        argv.reserve(arguments.size() + 1);
        for (const std::string& argument : arguments) argv.push_back(argument.c_str());
        argv.push_back(nullptr);
        return engine_main(int(arguments.size()), argv.data());
    } catch (...) {
        request_engine_stop();
        if (arguments.size() > 1) arguments.resize(1);
        return -1;
    }
}
