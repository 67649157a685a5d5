// The small pictures a report list can show at the left of a cell: a numbered set of images of one size. The
// owner creates it, gives it to the list (CReportListCtrl::SetImageList) and keeps it alive while the list
// shows it; a cell names its picture by index (CellInfo::image) and the list it comes from
// (CellInfo::image_list, which points at a ReportImageList).
#pragma once

#include <QImage>
#include <QSize>

#include <vector>

class ReportImageList {
  public:
    // Every image is shown at `image_size` logical pixels.
    explicit ReportImageList(QSize image_size);

    // Adds `image` (scaled to the list's size times its own pixel ratio when it differs); returns its index.
    int Add(const QImage& image);
    int Count() const { return int(m_images.size()); }
    QSize ImageSize() const { return m_image_size; }
    // The image at `index`; nullptr when there is none.
    const QImage* At(int index) const;

  private:
    QSize m_image_size;
    std::vector<QImage> m_images;
};
