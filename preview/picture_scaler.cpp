#include "preview/picture_scaler.h"

#include <cmath>

QSize PictureScaler::FittedSize(const AVFrame* picture, QSize box) {
    if (!picture || picture->width <= 0 || picture->height <= 0 || box.isEmpty()) return {};
    const AVRational pixel = picture->sample_aspect_ratio;
    const double pixel_aspect = pixel.num > 0 && pixel.den > 0 ? av_q2d(pixel) : 1.0;
    const QSize shown(std::max(1, int(std::lround(picture->width * pixel_aspect))), picture->height);
    return shown.scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

QImage PictureScaler::Scale(const AVFrame* picture, QSize box) {
    const QSize size = FittedSize(picture, box);
    if (size.isEmpty()) return {};
    m_context.reset(sws_getCachedContext(
        m_context.release(), picture->width, picture->height, static_cast<AVPixelFormat>(picture->format),
        size.width(), size.height(), AV_PIX_FMT_RGB32, SWS_BICUBIC, nullptr, nullptr, nullptr));
    if (!m_context) return {};
    QImage image(size, QImage::Format_RGB32);
    if (image.isNull()) return {};
    uint8_t* planes[] = {image.bits(), nullptr, nullptr, nullptr};
    const int strides[] = {int(image.bytesPerLine()), 0, 0, 0};
    if (sws_scale(m_context.get(), picture->data, picture->linesize, 0, picture->height, planes, strides) <=
        0)
        return {};
    return image;
}
