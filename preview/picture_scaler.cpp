/*
 * Fits a decoded frame into a box by its displayed shape and converts it to RGB32 through a
 * PicturePath kept between calls. Scale reopens the path only when the frame no longer matches it
 * or the fitted size changed. It then copies each row into a QImage.
 */
#include "preview/picture_scaler.h"

#include <cmath>
#include <cstring>

QSize PictureScaler::FittedSize(const AVFrame* picture, QSize box) {
    if (!picture || picture->width <= 0 || picture->height <= 0 || box.isEmpty()) return {};
    const AVRational pixel = picture->sample_aspect_ratio;
    // An unknown or invalid aspect ratio, such as 0/1, counts as square pixels.
    const double pixel_aspect = pixel.num > 0 && pixel.den > 0 ? av_q2d(pixel) : 1.0;
    // Only the width is stretched: 720x576 with 16/15 pixels shows as 768x576 before being scaled
    // to the box.
    const QSize shown(std::max(1, int(std::lround(picture->width * pixel_aspect))), picture->height);
    // Scaling a very narrow shape into a small box can round a side to 0; expandedTo keeps at
    // least 1x1.
    return shown.scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

QImage PictureScaler::Scale(const AVFrame* picture, QSize box) {
    const QSize size = FittedSize(picture, box);
    if (size.isEmpty()) return {};
    const PicturePlan& open = m_path.plan();
    if (!m_path.takes(picture) || open.scaled_width != size.width() || open.scaled_height != size.height()) {
        PicturePlan plan;
        describe_source_picture(&plan, picture);
        plan.scaled_width = size.width();
        plan.scaled_height = size.height();
        plan.out_format = AV_PIX_FMT_RGB32; // QImage::Format_RGB32's layout in memory
        if (!m_path.open(plan, nullptr)) return {};
    }
    if (!m_scaled) m_scaled.reset(av_frame_alloc());
    // One picture in, one out: the scaling path holds nothing back.
    if (!m_scaled || m_path.send(picture) < 0 || m_path.receive(m_scaled.get()) < 0) return {};
    // A size other than the one asked for would make the row copy below read past the frame's
    // rows.
    if (m_scaled->width != size.width() || m_scaled->height != size.height()) return {};
    QImage image(size, QImage::Format_RGB32);
    if (image.isNull()) return {};
    // Four bytes per RGB32 pixel. Rows are copied one at a time because linesize may include
    // padding beyond them.
    const size_t row_bytes = size_t(size.width()) * 4;
    for (int y = 0; y < size.height(); ++y)
        std::memcpy(image.scanLine(y), m_scaled->data[0] + ptrdiff_t(y) * m_scaled->linesize[0], row_bytes);
    // Unref releases the frame's buffers but keeps the AVFrame for the next call.
    av_frame_unref(m_scaled.get());
    return image;
}
