/*
 * Keeps images of one logical size, each scaled to that size at its own pixel ratio and stored as
 * premultiplied ARGB. Indices follow the order of adding.
 */
#include "shell/report_image_list.h"

ReportImageList::ReportImageList(QSize image_size) : m_image_size(image_size) {}

int ReportImageList::Add(const QImage& image) {
    // Example: a 16 x 16 size and ratio 2 need 32 x 32 pixels. A different size is scaled,
    // ignoring the aspect ratio.
    const QSize pixels = m_image_size * image.devicePixelRatio();
    QImage stored = image.size() == pixels
                        ? image
                        : image.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // Sets the given image's ratio on the stored copy, so its logical size is the list's image
    // size.
    stored.setDevicePixelRatio(image.devicePixelRatio());
    m_images.push_back(stored.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    return int(m_images.size()) - 1;
}

const QImage* ReportImageList::At(int index) const {
    // An index out of range, or one holding a null image, gives nullptr.
    if (index < 0 || index >= int(m_images.size()) || m_images[size_t(index)].isNull()) return nullptr;
    return &m_images[size_t(index)];
}
