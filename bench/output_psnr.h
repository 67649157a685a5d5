// Picture quality of a converted file against its source. Every picture of the output is compared, scaled
// to the output's size, with two pictures of the source: the one on show at the same moment of the trim
// range, and the one whose frame index the generator drew into it (the picture it was made from). The first
// comparison counts a picture shown early or late as an error; the second measures the coding alone.
#pragma once

#include <string>

struct PsnrReport {
    bool ok = false;
    std::string error; // why there are no figures, when !ok
    int frames = 0;    // output pictures compared
    // Against the source picture on show at the same moment, in dB, from the mean squared error over every
    // picture: luma, and luma with both chroma planes, each sample counting once.
    double psnr_y = 0, psnr_yuv = 0;
    // Against the source picture each output picture was made from; only pictures whose index reads back.
    int same_picture_frames = 0;
    double same_picture_psnr_y = 0, same_picture_psnr_yuv = 0;
    // The index of the output picture minus that of the source picture on show at its moment: how many
    // source frames early (above 0) or late the output shows its pictures.
    int on_time_frames = 0;
    double offset_mean = 0;
    int offset_min = 0, offset_max = 0;
};

// Decodes `source_path` between `begin_seconds` and `end_seconds` (seconds from the source's start), whose
// pictures carry the generator's frame index, and all of `output_path` (4:2:0 pictures). The output picture
// presented at t seconds is shown at begin_seconds + t of the source.
// With `inner`, only that part of each output picture is compared (the picture between the black bands
// of a shape kept inside another frame), against the source scaled to its size. Its edges are even.
struct PictureArea {
    int left = 0, top = 0, width = 0, height = 0;
};
PsnrReport MeasurePsnr(const std::string& source_path, double begin_seconds, double end_seconds,
                       const std::string& output_path, const PictureArea* inner = nullptr);
