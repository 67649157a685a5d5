/*
 * Copies library options by name between AVClass-based objects and hands kept catch-all options to
 * encoders and muxers. copy_options sends each name through copy_option, which finds the option on
 * the source and checks its flags. It then checks that the target knows the same name, reads the
 * value by its type as an integer, a double or a rational, and writes it back by name.
 * apply_private sets each kept name and value text on an object's private options, but only where
 * that object's class finds the name. Null objects and unknown names are passed over without a
 * message.
 */
#include "engine/options/option_copy.h"

extern "C" {
#include <libavutil/opt.h>
}

namespace {

// A name the source lacks, one missing any bit of required_flags, or one the target lacks is
// skipped without a word; with required_flags 0 only the two lookups decide.
void copy_option(void* source, void* target, const char* name, int required_flags) {
    const AVOption* option = av_opt_find(source, name, nullptr, 0, 0);
    if (!option || (option->flags & required_flags) != required_flags) return;
    if (!av_opt_find(target, name, nullptr, 0, 0)) return;
    switch (option->type) {
    case AV_OPT_TYPE_FLAGS:
    case AV_OPT_TYPE_INT:
    case AV_OPT_TYPE_INT64:
    case AV_OPT_TYPE_UINT64:
    case AV_OPT_TYPE_BOOL:
    case AV_OPT_TYPE_CONST: {
        int64_t value = 0;
        if (av_opt_get_int(source, name, 0, &value) >= 0) av_opt_set_int(target, name, value, 0);
        break;
    }
    case AV_OPT_TYPE_DOUBLE:
    case AV_OPT_TYPE_FLOAT: {
        double value = 0;
        // The comparison `value == value` is false only for NaN, so a NaN read from the source is
        // never written onto the target.
        if (av_opt_get_double(source, name, 0, &value) >= 0 && value == value)
            av_opt_set_double(target, name, value, 0);
        break;
    }
    case AV_OPT_TYPE_RATIONAL:
    case AV_OPT_TYPE_VIDEO_RATE: {
        AVRational value{};
        if (av_opt_get_q(source, name, 0, &value) >= 0) av_opt_set_q(target, name, value, 0);
        break;
    }
    // Any other option type is left on the target as it stands; only the numeric cases above copy
    // anything.
    default:
        break; // texts, sizes, layouts: not numbers
    }
}

// One list serves every encoder or muxer: names this private class does not find are skipped, and
// the result of av_opt_set is not checked.
void apply_private(void* private_options, const std::vector<PrivateCodecOption>& options) {
    if (!private_options) return;
    for (const PrivateCodecOption& option : options)
        if (av_opt_find(private_options, option.name.c_str(), nullptr, 0, 0))
            av_opt_set(private_options, option.name.c_str(), option.value.c_str(), 0);
}

} // namespace

void copy_options(void* source, void* target, const std::vector<std::string>& names, int required_flags) {
    if (!source || !target) return;
    for (const std::string& name : names)
        copy_option(source, target, name.c_str(), required_flags);
}

// Without a codec or a private class there is no option table to search, so priv_data is not
// touched.
void apply_private_codec_options(AVCodecContext* encoder) {
    if (encoder && encoder->codec && encoder->codec->priv_class)
        apply_private(encoder->priv_data, engine.private_codec_options);
}

void apply_private_format_options(AVFormatContext* output) {
    if (output && output->oformat && output->oformat->priv_class)
        apply_private(output->priv_data, engine.private_format_options);
}
