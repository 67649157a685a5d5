// Turns decoded pictures into images for the screen, scaled to fit a box with the picture's own shape.
#pragma once

#include "engine/ffmpeg_ptr.h"
#include "engine/picture/picture_path.h"

#include <QImage>
#include <QSize>

class PictureScaler {
  public:
    // The largest size that fits into `box` with the shape the picture is meant to be seen in (its pixel
    // aspect ratio applied); empty when either is empty.
    static QSize FittedSize(const AVFrame* picture, QSize box);
    // `picture` scaled to FittedSize(picture, box) as an RGB image; a null image when it cannot be
    // converted. The converter's picture path is kept for the next picture of the same shape.
    QImage Scale(const AVFrame* picture, QSize box);

  private:
    PicturePath m_path;
    FramePtr m_scaled;
};
