#include "engine/engine_state.h"
#include "engine/options/option_table.h"
#include "engine/output/output_file.h"
#include "engine/transcode/transcode.h"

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

namespace {

// A run that wrote no packet into one of its outputs produced no usable file.
bool wrote_every_output()
{
    for (const OutputFile& output : engine.output_files)
        if (!output.packets_written) return false;
    return true;
}

// Whether the run was asked to start (the input's own start, then the output's) where an input's content has
// already ended: a run that then writes nothing failed for its range, not for its source.
bool starts_after_an_end()
{
    for (const InputFile& input : engine.input_files) {
        const int64_t duration = input.context ? input.context->duration : AV_NOPTS_VALUE;
        const int64_t start = input.requested_start_us + engine.settings.ss;
        if (start > 0 && duration != AV_NOPTS_VALUE && duration > 0 && start >= duration) return true;
    }
    return false;
}

bool wrote_any_output()
{
    for (const OutputFile& output : engine.output_files)
        if (output.packets_written) return true;
    return false;
}

void say_why_the_run_failed(int result)
{
    if (!engine.failure_reason.empty()) {
        std::fprintf(stderr, "Conversion failed: %s\n", engine.failure_reason.c_str());
    } else if (result == AVERROR(ENOMEM)) {
        std::fprintf(stderr, "Conversion failed: out of memory\n");
    } else if (engine.setup_errors) {
        std::fprintf(stderr, "Conversion failed: the options or files above were refused\n");
    } else {
        char text[AV_ERROR_MAX_STRING_SIZE] = {};
        av_strerror(result, text, sizeof text);
        std::fprintf(stderr, "Conversion failed: %s\n", result < 0 ? text : "the run could not be set up");
    }
}

// Every failed run ends the same way: a stage a host can put in plain words (`conversion` when no closer one
// was noted), and the reason as the last line of standard error, whatever the encoders printed when they
// closed. Returns the exit code.
int failed_run(int result)
{
    if (last_run_failure().stage == FailureStage::none)
        note_failure_stage(FailureStage::conversion, result < 0 ? result : 0);
    say_why_the_run_failed(result);
    return result > 0 && result < 255 ? result : 1;
}

} // namespace

int engine_main(int argc, const char* const* argv)
{
    reset_engine_settings();
    if (!create_option_defaults()) {
        std::fprintf(stderr, "%s: memory allocation error occured\n", argc > 0 ? argv[0] : "quillon");
        release_run_state();
        return failed_run(AVERROR(ENOMEM));
    }

    parse_arguments(argc, argv, option_table, open_output_file);

    if (engine.output_files.empty()) {
        std::fprintf(stderr, "Must supply at least one output file\n");
        if (engine.failure_reason.empty()) engine.failure_reason = "no output file was given";
        release_run_state();
        return failed_run(1);
    }
    if (engine.input_files.empty()) {
        // A source that could not be opened has said why; only a vector without any asks for one.
        if (engine.failure.stage != FailureStage::source_open) {
            std::fprintf(stderr, "Must supply at least one input file\n");
            if (engine.failure_reason.empty()) engine.failure_reason = "no input file was given";
        }
        // Nothing will be written: leave no empty file behind.
        discard_created_outputs();
        release_run_state();
        return failed_run(1);
    }

    // An output whose file could not be opened (or that failed a late check) must not be written into:
    // the run fails before anything is transcoded. Its reason has been printed when it was created.
    bool outputs_ready = true;
    for (const OutputFile& output : engine.output_files) outputs_ready = outputs_ready && output.file_opened;

    int result = 1;
    if (outputs_ready && !engine.setup_errors) {
        const int64_t t0 = process_user_time();
        result = transcode(engine.output_files, engine.input_files, engine.stream_maps);
        const int64_t t1 = process_user_time();
        if (engine.settings.benchmark) std::printf("bench: utime=%0.3fs\n", double(t1 - t0) * 0.000001);
        if (result == 0 && !host_hooks.stop_flag && !wrote_every_output()) {
            note_failure_stage(starts_after_an_end() ? FailureStage::trim_start : FailureStage::source_decode,
                               0);
            note_failure("Nothing was written to the output");
            result = 1;
        }
    } else {
        // Nothing was transcoded: the files this run created stay empty, so none is left behind.
        discard_created_outputs();
    }
    // A failed run that wrote nothing leaves no empty file of its own making behind.
    if (result != 0 && !wrote_any_output()) discard_created_outputs();

    release_run_state();
    // A failure is never reported as success; a stop that left complete files is reported as a stop.
    if (result != 0) return failed_run(result);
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
        note_failure_stage(FailureStage::conversion, 0);
        std::fprintf(stderr, "Conversion failed: an internal error ended the run\n");
        request_engine_stop();
        if (arguments.size() > 1) arguments.resize(1);
        return -1;
    }
}
