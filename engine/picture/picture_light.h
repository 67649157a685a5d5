// The light a picture is coded for: standard (SDR) or high dynamic range by the PQ or HLG curve, how bright
// its metadata says it gets, the Dolby Vision record beside it, and the YUV matrices pictures are read and
// written with when their file names none.
#pragma once

extern "C" {
#include <libavformat/avformat.h>
}

#include <string>

enum class PictureLight { standard, pq, hlg };

// The light of pictures coded with `transfer`.
PictureLight light_of_transfer(AVColorTransferCharacteristic transfer);

// What the metadata beside HDR pictures says of their brightness, in nits; 0 where it says nothing.
struct StatedBrightness {
    int mastering_peak_nits = 0; // the brightest the mastering display showed
    int content_peak_nits = 0;   // the brightest pixel of the content (MaxCLL)
    int frame_average_nits = 0;  // the brightest picture's average (MaxFALL)
    bool stated() const { return mastering_peak_nits > 0 || content_peak_nits > 0; }
};

// The brightness stated in a stream's side data, or in a decoded picture's.
StatedBrightness stated_brightness_of_stream(const AVStream* stream);
StatedBrightness stated_brightness_of_picture(const AVFrame* picture);

// The peak a tone mapper takes for pictures of `light`: the content's brightest pixel, else the mastering
// display's peak, else what such pictures are mostly made for (1000 nits, for PQ and HLG alike).
int peak_nits_for_tone_mapping(PictureLight light, const StatedBrightness& brightness);

// A Dolby Vision configuration record: the profile and which standard picture its base layer is
// (0 none, 1 HDR10, 2 SDR, 4 HLG). Profile -1: no record.
struct DolbyVisionRecord {
    int profile = -1;
    int base_compatibility = 0;
    // Profile 5 and the profiles whose base layer no standard decoder shows right.
    bool without_standard_base() const { return profile >= 0 && base_compatibility == 0; }
};

DolbyVisionRecord dolby_vision_of_stream(const AVStream* stream);

// A short text for a person: "HDR (PQ, 1000 nits)", "HDR (HLG)", "Dolby Vision 8.4 (HLG base)"; empty for
// standard pictures without a Dolby Vision record.
std::string describe_picture_light(PictureLight light, const StatedBrightness& brightness,
                                   const DolbyVisionRecord& dolby_vision);

// The matrix YUV pictures of `height` lines are read with: the stated one when it is one the scaler
// knows, else as players take an untagged picture (BT.601 under 720 lines, BT.709 from 720 up).
AVColorSpace matrix_as_read(AVColorSpace stated, int height);

// The matrix standard-light outputs of `height` lines are written with: BT.601 (SMPTE 170M) under 720
// lines, BT.709 from 720 up. Their primaries and transfer are BT.709's at every size.
AVColorSpace output_matrix(int height);
