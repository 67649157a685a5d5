#include "jobs/video_edit.h"

#include "jobs/engine_path.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <QProcess>
#include <QStringList>

#include <signal.h>
#include <sys/prctl.h>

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
constexpr size_t kept_diagnostic_lines = 12;
constexpr size_t longest_report_line = 64 * 1024;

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

    QStringList arguments;
    for (const std::string& argument : ChildArguments(path))
        arguments << QString::fromStdString(argument);

    m_output_path = path;
    m_pending.clear();
    m_diagnostics.clear();
    m_failure_text.clear();
    m_child = new QProcess(this);
    m_child->setProgram(QString::fromStdString(m_engine_program));
    m_child->setArguments(arguments);
    // The engine reads keys from its standard input; the child gets none.
    m_child->setStandardInputFile(QProcess::nullDevice());
    m_child->setStandardOutputFile(QProcess::nullDevice());
    m_child->setChildProcessModifier([] {
        // A child whose owner died (killed during a pre-conversion) ends with it instead of writing on.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
    });
    connect(m_child, &QProcess::readyReadStandardError, this, &CVideoEdit::ReadReport);
    connect(m_child, &QProcess::finished, this, [this](int exit_code, QProcess::ExitStatus status) {
        OnChildFinished(exit_code, status == QProcess::CrashExit);
    });
    m_child->start();
    if (!m_child->waitForStarted()) {
        m_failure_text = "cannot start " + m_engine_program + ": " + m_child->errorString().toStdString();
        std::fprintf(stderr, "%s\n", m_failure_text.c_str());
        delete m_child;
        m_child = nullptr;
        return false;
    }
    return true;
}

void CVideoEdit::Stop() {
    if (!m_child) return;
    QProcess* child = m_child;
    m_child = nullptr;
    child->disconnect(this);
    child->kill();
    // Reaped here, so the child can no longer write once Stop returns. Stop may be called from a handler of
    // the child's own signal, so the object goes later.
    child->waitForFinished(5000);
    child->deleteLater();
}

bool CVideoEdit::Writing() const {
    return m_child != nullptr;
}

void CVideoEdit::ReadReport() {
    if (!m_child) return;
    m_pending += m_child->readAllStandardError().toStdString();
    size_t start = 0;
    for (size_t end = m_pending.find_first_of("\r\n"); end != std::string::npos;
         end = m_pending.find_first_of("\r\n", start)) {
        if (end > start) TakeReportLine(m_pending.substr(start, end - start));
        start = end + 1;
        // A handler of the progress event may have stopped the child: nothing more of it is reported.
        if (!m_child) {
            m_pending.clear();
            return;
        }
    }
    m_pending.erase(0, start);
    // A report line is a few hundred bytes; text that never ends a line is not one.
    if (m_pending.size() > longest_report_line) m_pending.clear();
}

void CVideoEdit::TakeReportLine(const std::string& line) {
    const size_t at = line.find("time=");
    if (at == std::string::npos || line.find("size=") == std::string::npos) {
        m_diagnostics.push_back(line);
        if (m_diagnostics.size() > kept_diagnostic_lines) m_diagnostics.erase(m_diagnostics.begin());
        return;
    }
    const double position = std::strtod(line.c_str() + at + 5, nullptr);
    // The engine reports a huge position until its first packet is written.
    if (!(position >= 0 && position < 1e9)) return;
    const double total = m_end_seconds > m_begin_seconds ? m_end_seconds - m_begin_seconds : 0;
    emit Progress(position, total);
}

void CVideoEdit::OnChildFinished(int exit_code, bool crashed) {
    if (!m_child) return;
    ReadReport();
    if (m_child && !m_pending.empty()) TakeReportLine(m_pending);
    m_pending.clear();
    if (!m_child) return; // a handler of the last report stopped the control
    m_child->deleteLater();
    m_child = nullptr;

    std::error_code error;
    const bool written = std::filesystem::file_size(m_output_path, error) > 0 && !error;
    if (!crashed && exit_code == 0 && written) {
        emit Complete();
        return;
    }
    for (const std::string& line : m_diagnostics)
        m_failure_text += line + "\n";
    m_failure_text += crashed          ? "the engine program crashed"
                      : exit_code != 0 ? "the engine program ended with code " + std::to_string(exit_code)
                                       : "the engine program wrote nothing";
    emit Failed();
}
