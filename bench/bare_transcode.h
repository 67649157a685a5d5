// A bare decode-scale-encode loop on the same libraries as the engine, for measuring the engine's overhead.
#pragma once

// Converts `input_path` to an H.264 320x240 768 kbit/s + AAC MP4 at `output_path`; 0 on success.
int bare_transcode(const char* input_path, const char* output_path);
