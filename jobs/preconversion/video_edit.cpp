#include "jobs/preconversion/video_edit.h"

#include "engine/engine.h"
#include "jobs/run/engine_child.h"
#include "jobs/arguments/engine_path.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace {

// The intermediate is converted once more, so it is written at a quality where its own losses stay out of
// sight: the finest quantiser XviD and MPEG-2 take without bloating the file, and the highest sound rates.
constexpr const char* intermediate_quantiser = "2";
constexpr const char* mp3_bitrate = "320k";
// MP3 in AVI cannot say how many samples its encoder put before the sound; at 44.1 kHz that lead is 25 ms,
// at a RealAudio 8 kHz it would be 138 ms out of step with the picture.
constexpr const char* mp3_sample_rate = "44100";
// MPEG Layer-2 takes 192 kbit/s in mono and in stereo only at the full sample rates.
constexpr const char* mp2_bitrate = "192k";
constexpr const char* mp2_sample_rate = "48000";

bool HasEncoder(const char* name) {
    return avcodec_find_encoder_by_name(name) != nullptr;
}

std::vector<CompressorList::Entry> VideoEntries() {
    std::vector<CompressorList::Entry> entries;
    if (HasEncoder("libxvid")) entries.push_back({"XviD MPEG-4 Codec", "libxvid"});
    if (HasEncoder("mpeg4")) entries.push_back({"MPEG-4 Part 2 Video", "mpeg4"});
    return entries;
}

std::vector<CompressorList::Entry> AudioEntries() {
    std::vector<CompressorList::Entry> entries;
    if (HasEncoder("libmp3lame")) entries.push_back({"MPEG Layer-3 (LAME)", "libmp3lame"});
    if (HasEncoder("pcm_s16le")) entries.push_back({"PCM 16-bit", "pcm_s16le"});
    return entries;
}

std::string DefaultEngineProgram() {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string("quillon-engine") : (self.parent_path() / "quillon-engine").string();
}

// Seconds as the driver hands them to the engine, so a range starts on the same picture on both roads.
std::string Seconds(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

bool RegularFileExists(const std::string& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

} // namespace

std::string CompressorList::Item(short index) const {
    return index >= 0 && index < Count() ? m_entries[size_t(index)].name : std::string();
}

std::string CompressorList::Encoder(short index) const {
    return index >= 0 && index < Count() ? m_entries[size_t(index)].encoder : std::string();
}

CVideoEdit::CVideoEdit(QObject* parent)
    : QObject(parent), m_video_list(VideoEntries()), m_audio_list(AudioEntries()),
      m_engine_program(DefaultEngineProgram()) {}

CVideoEdit::~CVideoEdit() {
    Stop();
}

void CVideoEdit::Reset() {
    m_source.clear();
    m_begin_seconds = 0;
    m_end_seconds = 0;
}

bool CVideoEdit::OpenSource(const std::string& path, double begin_seconds, double end_seconds, short flags) {
    if (flags != 0) return false;
    return SetRange(path, begin_seconds, end_seconds);
}

bool CVideoEdit::SetRange(const std::string& path, double begin_seconds, double end_seconds) {
    if (!RegularFileExists(path)) return false;
    m_source = path;
    m_begin_seconds = begin_seconds > 0 ? begin_seconds : 0;
    m_end_seconds = end_seconds;
    return true;
}

std::vector<std::string> CVideoEdit::ChildArguments(const std::string& path) const {
    std::vector<std::string> arguments = {"-y", "-i", EnginePath(m_source)};
    if (m_begin_seconds > 0) arguments.insert(arguments.end(), {"-ss", Seconds(m_begin_seconds)});
    if (m_end_seconds > m_begin_seconds)
        arguments.insert(arguments.end(), {"-t", Seconds(m_end_seconds - m_begin_seconds)});
    if (m_width > 0 && m_height > 0)
        arguments.insert(arguments.end(), {"-s", std::to_string(m_width) + "x" + std::to_string(m_height)});
    if (m_frame_rate > 0) {
        char rate[64];
        std::snprintf(rate, sizeof rate, "%.3f", double(m_frame_rate));
        arguments.insert(arguments.end(), {"-r", rate});
    }

    if (m_output_kind == output_avi) {
        // Without a chosen compressor the AVI takes the first of its list.
        const std::string video = m_video_list.Encoder(m_use_video ? m_video_index : 0);
        const std::string audio = m_audio_list.Encoder(m_use_audio ? m_audio_index : 0);
        if (!video.empty())
            arguments.insert(arguments.end(), {"-vcodec", video, "-qscale", intermediate_quantiser});
        if (!audio.empty()) arguments.insert(arguments.end(), {"-acodec", audio});
        if (audio == "libmp3lame")
            arguments.insert(arguments.end(), {"-ab", mp3_bitrate, "-ar", mp3_sample_rate});
        // MP3 starts before zero (its encoder's lead). Shifting every stream to make up for it, as the
        // muxer would, moves the pictures by a whole frame, and AVI then opens a gap after the first one.
        arguments.insert(arguments.end(), {"-avoid_negative_ts", "disabled", "-f", "avi"});
    } else {
        arguments.insert(arguments.end(),
                         {"-vcodec", "mpeg2video", "-qscale", intermediate_quantiser, "-acodec", "mp2", "-ab",
                          mp2_bitrate, "-ar", mp2_sample_rate, "-f", "vob"});
    }
    arguments.push_back(EnginePath(path));
    return arguments;
}

bool CVideoEdit::StartWriting(const std::string& path) {
    if (Writing() || m_source.empty() || path.empty()) return false;
    if (m_colour_depth != colour_depth_bits) return false;
    if (m_output_kind != output_avi && m_output_kind != output_mpeg) return false;

    m_output_path = path;
    m_failure_text.clear();
    // The child reports on the progress channel like a conversion's; its standard error keeps the
    // diagnostics a failure is told with.
    m_child = new EngineChild(this);
    connect(m_child, &EngineChild::Progress, this, &CVideoEdit::OnChildProgress);
    connect(m_child, &EngineChild::Finished, this, &CVideoEdit::OnChildFinished);
    if (!m_child->Start(m_engine_program, ChildArguments(path))) {
        m_failure_text = m_child->FailureText();
        std::fprintf(stderr, "%s\n", m_failure_text.c_str());
        delete m_child;
        m_child = nullptr;
        return false;
    }
    return true;
}

void CVideoEdit::Stop() {
    if (!m_child) return;
    EngineChild* child = m_child;
    m_child = nullptr;
    child->disconnect(this);
    // Reaped here, so the child can no longer write once Stop returns. Stop may be called from a handler of
    // the child's own signal, so the object goes later.
    child->EndNow();
    child->deleteLater();
}

void CVideoEdit::Pause() {
    if (m_child) m_child->Pause();
}

void CVideoEdit::Resume() {
    if (m_child) m_child->Resume();
}

bool CVideoEdit::Writing() const {
    return m_child != nullptr;
}

void CVideoEdit::OnChildProgress(double position, qint64) {
    // The engine reports an unknown position until its first packet is written.
    if (!(position >= 0 && position < unknown_output_seconds)) return;
    const double total = m_end_seconds > m_begin_seconds ? m_end_seconds - m_begin_seconds : 0;
    emit Progress(position, total);
}

void CVideoEdit::OnChildFinished(const ChildOutcome& outcome) {
    if (!m_child) return;
    m_child->deleteLater();
    m_child = nullptr;

    std::error_code error;
    const bool written = std::filesystem::file_size(m_output_path, error) > 0 && !error;
    if (outcome.result == 0 && written) {
        emit Complete();
        return;
    }
    m_failure_text = !outcome.reason.empty() ? outcome.reason
                     : outcome.result == 255 ? "the engine program was stopped"
                                             : "the engine program wrote nothing";
    emit Failed();
}
