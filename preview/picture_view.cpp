#include "preview/picture_view.h"

#include <QPainter>

PreviewPictureView::PreviewPictureView(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PreviewPictureView::SetPicture(const QImage& picture) {
    m_picture = picture;
    update();
}

void PreviewPictureView::Clear() {
    m_picture = QImage();
    update();
}

void PreviewPictureView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (m_picture.isNull()) return;
    // Pictures are made at the size they are shown at; a view of another size scales them once more.
    const QSize size = m_picture.size().scaled(this->size(), Qt::KeepAspectRatio);
    QRect target(QPoint(0, 0), size);
    target.moveCenter(rect().center());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, m_picture);
}
