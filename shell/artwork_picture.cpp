#include "shell/artwork_picture.h"

#include <QIcon>
#include <QPixmap>

#include <QFile>
#include <QPainter>
#include <QSvgRenderer>

// The resources of a static library are only linked in when something names their initialiser; this
// (outside any namespace, as the macro needs) is that one place for all of the artwork.
static void InitControlArtwork() {
    Q_INIT_RESOURCE(control_artwork);
    Q_INIT_RESOURCE(page_artwork);
}

namespace {

void EnsureResourcesLoaded() {
    static const bool loaded = (InitControlArtwork(), true);
    (void)loaded;
}

// Clears every opaque pixel of exactly `colour`; the image must be Format_ARGB32 (not premultiplied).
void ClearColour(QImage& image, const QColor& colour) {
    const QRgb key = colour.rgb() & 0x00FFFFFF;
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(line[x]) == 255 && (line[x] & 0x00FFFFFF) == key) line[x] = 0;
        }
    }
}

} // namespace

QString ArtworkPicture::ResourcePath(int resource_id) {
    return QStringLiteral(":/artwork/%1.svg").arg(resource_id);
}

ArtworkPicture ArtworkPicture::FromResource(int resource_id) {
    EnsureResourcesLoaded();
    ArtworkPicture picture;
    QFile file(ResourcePath(resource_id));
    if (!file.open(QIODevice::ReadOnly)) return picture;
    auto svg = std::make_shared<QSvgRenderer>(file.readAll());
    if (!svg->isValid() || svg->defaultSize().isEmpty()) return picture;
    picture.m_size = svg->defaultSize();
    picture.m_svg = std::move(svg);
    return picture;
}

ArtworkPicture ArtworkPicture::FromImage(const QImage& image) {
    ArtworkPicture picture;
    if (image.isNull()) return picture;
    picture.m_image = image;
    picture.m_size = (QSizeF(image.size()) / image.devicePixelRatio()).toSize();
    return picture;
}

void ArtworkPicture::Draw(QPainter& painter, const QRectF& target) const {
    if (m_svg) {
        m_svg->render(&painter, target);
    } else if (!m_image.isNull()) {
        painter.save();
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, m_image);
        painter.restore();
    }
}

QImage ArtworkPicture::Render(QSize size, qreal dpr, const QColor& transparent, bool grey) const {
    if (IsNull() || size.isEmpty() || !(dpr > 0)) return {};
    QImage out((QSizeF(size) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    out.setDevicePixelRatio(dpr);
    {
        QPainter painter(&out);
        painter.setRenderHint(QPainter::Antialiasing);
        if (m_svg) {
            m_svg->render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
        } else {
            // A raster picture loses its transparent colour before it is scaled, so that smoothing does not
            // blend that colour into the edges.
            QImage source = m_image.convertToFormat(QImage::Format_ARGB32);
            if (transparent.isValid()) ClearColour(source, transparent);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(QRectF(QPointF(0, 0), QSizeF(size)), source);
        }
    }
    if (m_svg && transparent.isValid()) {
        QImage plain = out.convertToFormat(QImage::Format_ARGB32);
        ClearColour(plain, transparent);
        out = plain.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    if (grey) out = GreyedImage(out);
    out.setDevicePixelRatio(dpr);
    return out;
}

QImage GreyedImage(const QImage& image) {
    QImage result = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < result.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < result.width(); ++x) {
            const QRgb pixel = line[x];
            // Brightness squeezed into the upper half, so dark artwork still reads as a pale, inactive shape.
            const int shade = 128 + qGray(pixel) / 2;
            line[x] = qRgba(shade, shade, shade, qAlpha(pixel));
        }
    }
    result.setDevicePixelRatio(image.devicePixelRatio());
    return result.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QIcon ProgramIcon() {
    const ArtworkPicture picture = ArtworkPicture::FromResource(kProgramIconNumber);
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addPixmap(QPixmap::fromImage(picture.Render(QSize(size, size), 1)));
    return icon;
}
