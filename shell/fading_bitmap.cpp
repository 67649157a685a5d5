/*
 * Fades a resource picture in by painting it again and again, at rising opacity, onto an offscreen
 * canvas, then shows the plain picture. FadeIn loads and renders the picture, resets the canvas
 * and alpha, draws the first step at once and starts the timer. Each timeout runs Step until the
 * alpha passes 255. After that, paintEvent draws m_picture, rendering it afresh when the pixel
 * ratio has changed.
 */
#include "shell/fading_bitmap.h"

#include "shell/artwork_picture.h"

#include <QPainter>
#include <QTimer>

#include <algorithm>

namespace {

constexpr int alpha_step = 5;

} // namespace

CFadingBitmap::CFadingBitmap(QWidget* parent) : QWidget(parent), m_timer(new QTimer(this)) {
    connect(m_timer, &QTimer::timeout, this, &CFadingBitmap::Step);
}

bool CFadingBitmap::FadeIn(int bitmap_id, int step_delay_ms) {
    // Only the low 16 bits name the picture; for example, 0x100D4 loads picture 212.
    const int number = bitmap_id & 0xFFFF;
    const ArtworkPicture artwork = ArtworkPicture::FromResource(number);
    const QImage picture = artwork.Render(artwork.Size(), devicePixelRatioF());
    // A failed load or render returns here, before the timer or any member is touched.
    if (picture.isNull()) return false;

    m_timer->stop();
    m_bitmap_id = number;
    m_picture = picture;
    m_canvas = QImage(picture.size(), QImage::Format_ARGB32_Premultiplied);
    m_canvas.setDevicePixelRatio(picture.devicePixelRatio());
    m_canvas.fill(Qt::transparent);
    m_next_alpha = 0;
    m_faded_in = false;

    resize(artwork.Size());
    raise();
    // Alpha 0 is drawn at once; the timer then ticks 51 steps (5 to 255) and one finishing tick.
    Step();
    m_timer->start(std::max(step_delay_ms, 0));
    return true;
}

void CFadingBitmap::Step() {
    if (m_next_alpha > 255) {
        // The last step's delay has passed.
        m_timer->stop();
        m_faded_in = true;
        update();
        emit FadedIn();
        return;
    }
    const int alpha = m_next_alpha;
    m_next_alpha += alpha_step;
    {
        QPainter painter(&m_canvas);
        painter.setOpacity(alpha / 255.0);
        painter.drawImage(QPointF(0, 0), m_picture);
    }
    update();
    emit FadeStepDrawn(alpha);
}

void CFadingBitmap::paintEvent(QPaintEvent* /*event*/) {
    if (m_picture.isNull()) return;
    QPainter painter(this);
    if (!m_faded_in) {
        painter.drawImage(QPointF(0, 0), m_canvas);
        return;
    }
    if (m_picture.devicePixelRatio() != devicePixelRatioF()) {
        // Moved to a screen of another density: draw the picture afresh for it.
        const ArtworkPicture artwork = ArtworkPicture::FromResource(m_bitmap_id);
        const QImage sharper = artwork.Render(artwork.Size(), devicePixelRatioF());
        if (!sharper.isNull()) m_picture = sharper;
    }
    painter.drawImage(QPointF(0, 0), m_picture);
}
