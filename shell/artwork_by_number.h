// The window's pictures are our own SVG drawings, compiled in as Qt resources and named by the number the
// window asks for: the picture numbered N is ":/artwork/N.svg". They are drawn at the screen's pixel density,
// so they stay sharp at any scale.
#pragma once

#include <QImage>
#include <QSize>
#include <QString>

// The resource path of picture `number`, whether it exists or not.
QString ArtworkPath(int number);
// Whether there is a picture with that number.
bool HasArtwork(int number);
// The picture's own size in logical pixels; empty when there is none.
QSize ArtworkSize(int number);
// The picture drawn to fill `size` logical pixels at `device_pixel_ratio` (the image carries that ratio);
// a null image when there is no such picture or the size is empty.
QImage RenderArtwork(int number, QSize size, qreal device_pixel_ratio);
