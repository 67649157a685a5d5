#include "engine/engine_state.h"

EngineState engine;
HostHooks host_hooks;

void reset_engine_settings()
{
    // Whatever a run left behind is released before the defaults come back.
    release_run_state();
    engine.settings = EngineSettings{};
    engine.log_level = 1;

    engine.sws_flags = SWS_BICUBIC;
    engine.reads_standard_input = 0;
    engine.setup_errors = 0;
    engine.stream_maps.clear();
    engine.meta_data_maps.clear();
    engine.default_option_names.clear();
    engine.private_codec_options.clear();
    engine.metadata_options.clear();
    for (auto& names : engine.codec_option_names) names.clear();
    engine.private_format_options.clear();

    engine.video_output_buffer_size = 262144;
    engine.video_bytes = engine.audio_bytes = engine.header_bytes = 0;
    engine.duplicated_frames = engine.dropped_frames = 0;
    engine.run_start_time = 0;
    engine.run_warning.clear();
    engine.failure_reason.clear();
    engine.failure = {};
    host_hooks.stop_flag = 0;
}

void release_run_state()
{
    // Outputs first (their byte streams are closed by the context's owner), then inputs, then the rest.
    engine.output_files.clear();
    engine.input_files.clear();
    EngineSettings& s = engine.settings;
    s.intra_matrix.reset();
    s.inter_matrix.reset();
    engine.vstats_handle.reset();
    s.vcodec.name.reset();
    s.acodec.name.reset();
    s.scodec.name.reset();
    s.tvstd.reset();
    s.vbsf.clear();
    s.absf.clear();
    // The option-default objects belong to the run; the next one makes them anew.
    for (auto& defaults : engine.codec_option_defaults) defaults.reset();
    engine.format_option_defaults.reset();
    engine.scaler_option_defaults.reset();
}

const std::string& last_run_warning()
{
    return engine.run_warning;
}
