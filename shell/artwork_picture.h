// One picture of the program's artwork, drawn crisply at any scale.
//
// Resource numbers: the window names every picture it uses by a number (icon 137, bitmap 212, ...). Here
// picture n is the SVG file ":/artwork/n.svg" of the Qt resources: the files live in shell/artwork/ and
// are listed in a .qrc under the prefix "/artwork" with the alias "n.svg" (shell/control_artwork.qrc holds
// the buttons' and the range slider's pictures). Icons and bitmaps share the one numbering; SVG units are
// logical pixels, so an SVG's width and height are the picture's size at scale 1. The shell library is
// static, so each .qrc in it is linked in only when something calls its Q_INIT_RESOURCE; FromResource does
// that for control_artwork.
#pragma once

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QSize>
#include <QString>

#include <memory>

class QIcon;
class QPainter;
class QSvgRenderer;

class ArtworkPicture {
  public:
    // The resource path of picture `resource_id` (":/artwork/<id>.svg").
    static QString ResourcePath(int resource_id);

    // A null picture.
    ArtworkPicture() = default;
    // Picture `resource_id` of the artwork; null when there is no such resource or it is not a valid SVG.
    static ArtworkPicture FromResource(int resource_id);
    // A raster picture; its logical size is the image's size divided by its device pixel ratio. Null for a
    // null image.
    static ArtworkPicture FromImage(const QImage& image);

    bool IsNull() const { return !m_svg && m_image.isNull(); }
    // Size in logical pixels; empty for a null picture.
    QSize Size() const { return m_size; }

    // Draws the picture stretched over `target`, in the painter's logical coordinates (so at the painter's
    // scale). Nothing for a null picture.
    void Draw(QPainter& painter, const QRectF& target) const;

    // The picture at `size` logical pixels for a device of pixel ratio `dpr`. Pixels of exactly the colour
    // `transparent` (when it is valid) become clear, as with a bitmap's transparent colour; with `grey` the
    // picture is drawn in the disabled look (light grey shades, same transparency). Null for a null picture.
    QImage Render(QSize size, qreal dpr, const QColor& transparent = QColor(), bool grey = false) const;

  private:
    std::shared_ptr<QSvgRenderer> m_svg; // shared between copies; only read
    QImage m_image;
    QSize m_size;
};

// The program's icon (picture 128) at the sizes a desktop asks for.
inline constexpr int kProgramIconNumber = 128;
QIcon ProgramIcon();

// Disabled look of an image: every pixel becomes a light grey that follows its brightness, alpha kept.
QImage GreyedImage(const QImage& image);
