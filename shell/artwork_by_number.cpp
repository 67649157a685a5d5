#include "shell/artwork_by_number.h"

#include <QFile>
#include <QPainter>
#include <QSvgRenderer>

#include <cmath>

// The resource file sits in a static library, where nothing would otherwise pull its registration in.
static void RegisterPageArtwork() {
    // A function-local static runs its initializer once, on the first call, even when first calls
    // come from several threads.
    static const bool registered = [] {
        Q_INIT_RESOURCE(page_artwork);
        return true;
    }();
    (void)registered;
}

QString ArtworkPath(int number) {
    return QStringLiteral(":/artwork/%1.svg").arg(number);
}

bool HasArtwork(int number) {
    RegisterPageArtwork();
    return QFile::exists(ArtworkPath(number));
}

QSize ArtworkSize(int number) {
    if (!HasArtwork(number)) return {};
    QSvgRenderer renderer(ArtworkPath(number));
    // A resource that fails to parse as SVG gives an empty size, like a missing one.
    return renderer.isValid() ? renderer.defaultSize() : QSize();
}

QImage RenderArtwork(int number, QSize size, qreal device_pixel_ratio) {
    if (!HasArtwork(number) || size.isEmpty() || device_pixel_ratio <= 0) return {};
    QSvgRenderer renderer(ArtworkPath(number));
    if (!renderer.isValid()) return {};
    // Sizes are rounded up so the image covers the whole area. Example: 25 logical pixels at 1.25
    // gives 31.25, so 32 pixels.
    const QSize pixels(int(std::ceil(size.width() * device_pixel_ratio)),
                       int(std::ceil(size.height() * device_pixel_ratio)));
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    // A new QImage's pixels are uninitialized, so it is cleared before drawing.
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(pixels)));
    }
    // The ratio makes the image paint at `size` logical pixels rather than at its pixel count.
    image.setDevicePixelRatio(device_pixel_ratio);
    return image;
}
