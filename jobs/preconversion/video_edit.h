// CVideoEdit: the video-edit control that pre-converts sources the engine is not handed directly. It writes
// the trim range of a source, scaled to the output size, into an intermediate AVI or MPEG file by running the
// engine program in a child process (an EngineChild), and turns the child's progress reports into progress
// events and its end into the completion (or failure) event. Events arrive on the thread that owns the
// control, from its event loop; nothing of the child can take the owner down.
#pragma once

#include <QObject>

#include <string>
#include <vector>

class EngineChild;
struct ChildOutcome;

// One of the control's compressor lists: entry names, each backed by an encoder of the libraries.
class CompressorList {
  public:
    struct Entry {
        std::string name;    // what the user and the selection rules see
        std::string encoder; // the libraries' encoder name
    };

    explicit CompressorList(std::vector<Entry> entries = {}) : m_entries(std::move(entries)) {}
    short Count() const { return short(m_entries.size()); }
    // The entry's name; "" for an index outside the list.
    std::string Item(short index) const;
    // The encoder behind the entry; "" for an index outside the list.
    std::string Encoder(short index) const;

  private:
    std::vector<Entry> m_entries;
};

class CVideoEdit : public QObject {
    Q_OBJECT
  public:
    // Output kinds (SetOutputKind).
    static constexpr int output_mpeg = 6;
    static constexpr int output_avi = 8;
    // The only colour depth the control writes (SetColourDepth).
    static constexpr int colour_depth_bits = 24;

    explicit CVideoEdit(QObject* parent = nullptr);
    // Ends a child that is still writing; its file stays where it is, for its owner to delete.
    ~CVideoEdit() override;

    // The compressors this build can write with: XviD and, without it, MPEG-4 Part 2 video; MPEG Layer-3
    // and PCM sound.
    const CompressorList& VideoCompressors() const { return m_video_list; }
    const CompressorList& AudioCompressors() const { return m_audio_list; }

    // Output properties; they take effect at the next StartWriting.
    void SetVideoCompressor(short index) { m_video_index = index; }
    void SetUseVideoCompressor(bool use) { m_use_video = use; }
    void SetAudioCompressor(short index) { m_audio_index = index; }
    void SetUseAudioCompressor(bool use) { m_use_audio = use; }
    // 0 keeps the source's size; both must be given for a size to apply.
    void SetOutputWidth(short width) { m_width = width; }
    void SetOutputHeight(short height) { m_height = height; }
    void SetColourDepth(short bits) { m_colour_depth = bits; }
    void SetFrameRate(float frames_per_second) { m_frame_rate = frames_per_second; }
    // output_avi or output_mpeg.
    void SetOutputKind(int kind) { m_output_kind = kind; }

    // Forgets the source and range of the last file; called before a new source is handed over.
    void Reset();
    // Takes the source and the range to write, in seconds of the source (end <= begin: to the source's end).
    // `flags` is reserved and must be 0. Both answer whether the source was taken: a file that exists.
    bool OpenSource(const std::string& path, double begin_seconds, double end_seconds, short flags);
    bool SetRange(const std::string& path, double begin_seconds, double end_seconds);
    // Starts writing the intermediate file at `path` (an existing file there is replaced). true when the
    // child started; Progress follows while it works, then Complete or Failed.
    bool StartWriting(const std::string& path);
    // Ends the child at once; no event follows. The partial file stays for the owner to delete.
    void Stop();
    // Holds the child where it is and lets it go on (the run's Pause and Resume); nothing without a child.
    void Pause();
    void Resume();
    bool Writing() const;

    // The program run in the child; by default the engine program beside the running program.
    void SetEngineProgram(const std::string& path) { m_engine_program = path; }
    const std::string& EngineProgram() const { return m_engine_program; }
    // The arguments StartWriting gives the child for `path` with the current properties.
    std::vector<std::string> ChildArguments(const std::string& path) const;
    // Why the last file failed: the engine's last error lines or how the child ended.
    const std::string& FailureText() const { return m_failure_text; }

  signals:
    // Seconds of the range written so far, and the range's length in seconds (0 when unknown).
    void Progress(double position, double total);
    // The intermediate file is complete.
    void Complete();
    // The child failed or crashed; the file is incomplete or missing.
    void Failed();

  private:
    void OnChildProgress(double position, qint64 size_kb);
    void OnChildFinished(const ChildOutcome& outcome);

    CompressorList m_video_list;
    CompressorList m_audio_list;
    short m_video_index = 0;
    short m_audio_index = 0;
    bool m_use_video = false;
    bool m_use_audio = false;
    short m_width = 0;
    short m_height = 0;
    short m_colour_depth = colour_depth_bits;
    float m_frame_rate = 25;
    int m_output_kind = output_avi;

    std::string m_source;
    double m_begin_seconds = 0;
    double m_end_seconds = 0;
    std::string m_output_path;

    std::string m_engine_program;
    EngineChild* m_child = nullptr; // a child QObject while a file is being written
    std::string m_failure_text;
};
