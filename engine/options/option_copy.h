// Copying library options by name from the option-default objects onto new streams, decoders and files.
#pragma once

#include "engine/engine_state.h"

#include <string>
#include <vector>

// Copies each option of `names` that `source` has with every bit of `required_flags` set and that holds a
// number (text options are left alone) onto `target`, by the same name. Both are AVClass-based objects.
void copy_options(void* source, void* target, const std::vector<std::string>& names, int required_flags);

// Sets on `encoder`'s private options every kept encoder-private catch-all option that its class knows.
void apply_private_codec_options(AVCodecContext* encoder);

// Sets on the muxer-private options of `output` every kept muxer-private catch-all option its class knows.
void apply_private_format_options(AVFormatContext* output);
