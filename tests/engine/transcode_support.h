// Helpers of the transcode tests: a temporary folder with generated clips, an engine run with a vector, and
// an inspection that decodes a whole file with the libraries and reports what it found.
#pragma once

#include "tools/mediagen/mediagen.h"

extern "C" {
#include <libavutil/avutil.h>
}

#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

namespace transcode_test {

struct StreamReport {
    AVMediaType type = AVMEDIA_TYPE_UNKNOWN;
    std::string codec;
    int profile = -1;
    int width = 0, height = 0;
    AVRational frame_rate{0, 1}; // the stream's average frame rate
    int sample_rate = 0, channels = 0;
    double start = 0, end = 0;       // seconds: first decoded timestamp, last timestamp plus its duration
    int frames = 0;                  // decoded pictures or audio frames
    int64_t samples = 0;             // audio: decoded samples per channel
    std::vector<int> frame_indices;  // video: the generator's index drawn in each decoded picture
    std::vector<double> frame_times; // video: timestamp of each picture, seconds
    std::vector<std::pair<double, double>> audio_rms; // audio: (time, RMS of that frame's first channel)
    std::vector<uint8_t> first_picture_corners;       // video: Y, U, V of the first picture's top-left pixel
    std::string pixel_format;                         // video: as stored in the file
    int color_range = 0;                              // video: AVColorRange as stored
    AVRational sample_aspect{0, 1};                   // video: the stream's pixel aspect
    // Video, first picture: the rows and columns inside black bands (luma at black), and the mean luma of
    // the upper and lower halves of the whole picture.
    int picture_top = 0, picture_bottom = 0, picture_left = 0, picture_right = 0;
    double upper_luma = 0, lower_luma = 0;
    double comb = 0; // video: mean over all pictures of how much each row differs from its neighbours' mean
    int64_t bytes = 0;
    std::vector<uint8_t> extradata;
};

struct FileReport {
    bool opened = false;
    std::string format;
    std::vector<StreamReport> streams;
    int decode_errors = 0; // failed decoder calls plus error messages the decoders logged
    int64_t file_size = 0;

    const StreamReport* video() const;
    const StreamReport* audio() const;
};

// Decodes every stream of `path` to its end.
FileReport inspect(const std::string& path);

// The checks every converted file passes before its streams are looked at: it opened (fatal when not) and
// decoded without errors. Call inside ASSERT_NO_FATAL_FAILURE.
void expect_clean(const FileReport& report);
// The same, and the file holds a picture and a sound stream (fatal when not).
void expect_clean_with_video_and_audio(const FileReport& report);

// One engine run with `arguments` (the program name is added in front). Returns engine_main's result.
int run_engine(const std::vector<std::string>& arguments);
// The same, with what the run printed on standard error in *printed.
int run_engine(const std::vector<std::string>& arguments, std::string* printed);

// The pieces of an argument vector (the input part, a case's options, the output part) in one vector.
std::vector<std::string> joined(std::initializer_list<std::vector<std::string>> parts);

// A 160x120 clip of `seconds` with picture and sound: for runs whose checks do not depend on the picture
// size, and converted faster than the generator's default size.
mediagen::ClipSpec small_clip(double seconds);

// A temporary folder for one test, removed with everything in it afterwards.
class TempFolder {
  public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    std::string path(const std::string& name) const { return (m_root / name).string(); }
    // Writes a clip and fails the test when the generator refuses it.
    std::string clip(const std::string& name, const mediagen::ClipSpec& spec) const;
    // The same, named "source.<container>": the one input most runs read.
    std::string source(const mediagen::ClipSpec& spec) const {
        return clip("source." + spec.container, spec);
    }

  private:
    std::filesystem::path m_root;
};

} // namespace transcode_test
