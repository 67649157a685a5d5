// The catch-all option: every name without a row of its own is looked up in the libraries' option system.
#include "engine/options/option_handlers.h"
#include "engine/options/option_table.h"

extern "C" {
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cstring>

bool catch_all_takes_no_value(const char* name) {
    return std::strcmp(name, "bitexact") == 0;
}

namespace {

// The option mark each media type's entry of codec_option_defaults answers to; data takes every option.
constexpr int type_marks[media_type_count] = {AV_OPT_FLAG_VIDEO_PARAM, AV_OPT_FLAG_AUDIO_PARAM, 0,
                                              AV_OPT_FLAG_SUBTITLE_PARAM};

void remember(std::vector<std::string>& names, const char* name) {
    if (std::find(names.begin(), names.end(), name) == names.end()) names.emplace_back(name);
}

void keep(std::vector<PrivateCodecOption>& options, const char* name, const char* value) {
    for (PrivateCodecOption& option : options)
        if (option.name == name) {
            option.value = value;
            return;
        }
    options.push_back({name, value});
}

// The libraries say "Unable to parse option value" for every object that does not take a value, also while
// the engine only looks for the one that does (the media types' defaults, every encoder's and muxer's own
// options): a host's "-profile main" put half a dozen such lines at the head of every task's log, none of
// them about the encoder used. They stay quiet while the engine looks; a value nothing takes is said once.
class QuietLibraryLog {
  public:
    QuietLibraryLog() : m_level(av_log_get_level()) { av_log_set_level(AV_LOG_QUIET); }
    ~QuietLibraryLog() { av_log_set_level(m_level); }
    QuietLibraryLog(const QuietLibraryLog&) = delete;
    QuietLibraryLog& operator=(const QuietLibraryLog&) = delete;

  private:
    int m_level;
};

// Sets `name` from `text` on `object`; the option's descriptor when that worked, else null.
const AVOption* set_on(void* object, const char* name, const char* text) {
    if (!object) return nullptr;
    const AVOption* option = av_opt_find(object, name, nullptr, 0, 0);
    if (!option || av_opt_set(object, name, text, 0) < 0) return nullptr;
    return option;
}

const AVOption* set_on_codec_defaults(int type, const char* name, const char* text) {
    const AVOption* option = set_on(engine.codec_option_defaults[type].get(), name, text);
    if (option) remember(engine.codec_option_names[type], option->name);
    return option;
}

// True when some encoder's private options know `name` and accept `text` for it.
bool encoder_private_accepts(const char* name, const char* text) {
    void* iterator = nullptr;
    while (const AVCodec* codec = av_codec_iterate(&iterator)) {
        if (!av_codec_is_encoder(codec) || !codec->priv_class) continue;
        const AVClass* cls = codec->priv_class;
        if (!av_opt_find(&cls, name, nullptr, 0, AV_OPT_SEARCH_FAKE_OBJ)) continue;
        CodecContextPtr probe(avcodec_alloc_context3(codec));
        if (probe && probe->priv_data && av_opt_set(probe->priv_data, name, text, 0) >= 0) return true;
    }
    return false;
}

// True when some muxer's private options know `name` and accept `text` for it.
bool muxer_private_accepts(const char* name, const char* text) {
    void* iterator = nullptr;
    while (const AVOutputFormat* format = av_muxer_iterate(&iterator)) {
        if (!format->priv_class) continue;
        const AVClass* cls = format->priv_class;
        if (!av_opt_find(&cls, name, nullptr, 0, AV_OPT_SEARCH_FAKE_OBJ)) continue;
        AVFormatContext* raw = nullptr;
        if (avformat_alloc_output_context2(&raw, format, nullptr, nullptr) < 0) continue;
        OutputContextPtr probe(raw);
        if (probe->priv_data && av_opt_set(probe->priv_data, name, text, 0) >= 0) return true;
    }
    return false;
}

// Whether some encoder's or muxer's own options have `name`.
bool known_by_private_options(const char* name) {
    void* codecs = nullptr;
    while (const AVCodec* codec = av_codec_iterate(&codecs)) {
        const AVClass* cls = codec->priv_class;
        if (cls && av_codec_is_encoder(codec) && av_opt_find(&cls, name, nullptr, 0, AV_OPT_SEARCH_FAKE_OBJ))
            return true;
    }
    void* muxers = nullptr;
    while (const AVOutputFormat* format = av_muxer_iterate(&muxers)) {
        const AVClass* cls = format->priv_class;
        if (cls && av_opt_find(&cls, name, nullptr, 0, AV_OPT_SEARCH_FAKE_OBJ)) return true;
    }
    return false;
}

// Whether some object the catch-all looks at has an option `name` at all, whatever it thinks of the value.
bool known_anywhere(const char* name) {
    for (const auto& defaults : engine.codec_option_defaults)
        if (defaults && av_opt_find(defaults.get(), name, nullptr, 0, 0)) return true;
    for (void* object : {static_cast<void*>(engine.format_option_defaults.get()),
                         static_cast<void*>(engine.scaler_option_defaults.get())})
        if (object && av_opt_find(object, name, nullptr, 0, 0)) return true;
    return known_by_private_options(name);
}

// Bit-exact coding is a switch: codec flag and format flag together, taking no argument.
int set_bitexact() {
    bool set = false;
    for (int type = 0; type < media_type_count; ++type)
        set = set_on_codec_defaults(type, "flags", "+bitexact") || set;
    if (set) remember(engine.default_option_names, "flags");
    if (set_on(engine.format_option_defaults.get(), "fflags", "+bitexact"))
        remember(engine.default_option_names, "fflags");
    return set ? 0 : -1;
}

// Where the catch-all puts `name`: 0 when some object took `text` for it, -1 when none did.
int look_up_default_option(const char* name, const char* text) {
    AVCodecContext* video_defaults = engine.codec_option_defaults[AVMEDIA_TYPE_VIDEO].get();
    const AVOption* option = nullptr;
    for (int type = 0; type < media_type_count && video_defaults; ++type) {
        // "b" is the video bit rate; the library shares it with audio, but audio has its own name ("ab").
        if (type == AVMEDIA_TYPE_AUDIO && std::strcmp(name, "b") == 0) continue;
        if (!av_opt_find(video_defaults, name, nullptr, type_marks[type], 0)) continue;
        if (const AVOption* set = set_on_codec_defaults(type, name, text)) option = set;
    }
    if (!option) option = set_on(engine.format_option_defaults.get(), name, text);
    if (!option) option = set_on(engine.scaler_option_defaults.get(), name, text);
    if (!option && name[0] && name[1]) {
        int type = -1;
        if (name[0] == 'a') type = AVMEDIA_TYPE_AUDIO;
        if (name[0] == 'v') type = AVMEDIA_TYPE_VIDEO;
        if (name[0] == 's') type = AVMEDIA_TYPE_SUBTITLE;
        if (type >= 0) option = set_on_codec_defaults(type, name + 1, text);
    }
    if (option) {
        remember(engine.default_option_names, option->name);
        if (video_defaults && video_defaults->debug) engine.log_level = 2;
        return 0;
    }

    // Names the libraries no longer have as common options: output metadata, and options private to an
    // encoder (libx264's "coder") or a muxer (the MPEG muxers' "muxrate"), kept until a stream or file
    // whose encoder or muxer knows them is created.
    if (std::strcmp(name, "year") == 0 || std::strcmp(name, "track") == 0) {
        for (auto& entry : engine.metadata_options)
            if (entry.first == name) {
                entry.second = text;
                return 0;
            }
        engine.metadata_options.emplace_back(name, text);
        return 0;
    }
    if (encoder_private_accepts(name, text)) {
        keep(engine.private_codec_options, name, text);
        return 0;
    }
    if (muxer_private_accepts(name, text)) {
        keep(engine.private_format_options, name, text);
        return 0;
    }
    return -1;
}

} // namespace

int set_default_option_quietly(const char* name, const char* text) {
    const QuietLibraryLog quiet;
    if (std::strcmp(name, "bitexact") == 0) return set_bitexact();
    if (!text) return -1;
    return look_up_default_option(name, text);
}

int set_default_option(const char* name, const char* text) {
    const int result = set_default_option_quietly(name, text);
    if (result < 0 && text && known_anywhere(name))
        engine_log(nullptr, 0, "Unable to parse option value \"%s\" for -%s\n", text, name);
    return result;
}
