#include "shell/range_slider.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <cmath>

namespace {

constexpr int track_picture = 212;
constexpr int left_thumb_picture = 213;
constexpr int right_thumb_picture = 214;
constexpr int bar_picture = 215;

// Where the pictures go, in client pixels: the track strip and the bar inside it; the thumbs take the full
// height. A thumb picture is one pixel narrower than the thumb, whose last column stays clear, so that the
// bar fills exactly the gap between the two pictures.
constexpr int track_top = 2;
constexpr int track_height = 14;
constexpr int bar_top = 4;
constexpr int bar_height = 10;
constexpr int thumb_picture_width = RangeSliderModel::thumb_width - 1;

int PixelOf(qreal coordinate) {
    return int(std::floor(coordinate));
}

} // namespace

CRangeSlider::CRangeSlider(QWidget* parent)
    : QWidget(parent), m_model([this](RangePart part, bool finished) { emit RangeChanged(part, finished); }),
      m_track(ArtworkPicture::FromResource(track_picture)),
      m_left_thumb(ArtworkPicture::FromResource(left_thumb_picture)),
      m_right_thumb(ArtworkPicture::FromResource(right_thumb_picture)),
      m_bar(ArtworkPicture::FromResource(bar_picture)) {
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::ArrowCursor);
    SyncGeometry();
}

QSize CRangeSlider::sizeHint() const {
    return {260, 20};
}

QSize CRangeSlider::minimumSizeHint() const {
    return {4 * RangeSliderModel::thumb_width, 20};
}

void CRangeSlider::SetMinMax(double a, double b) {
    m_model.SetMinMax(a, b);
    update();
}

void CRangeSlider::SetMinGap(double gap, const QString& hint) {
    m_model.SetMinGap(gap);
    m_gap_hint = hint;
}

void CRangeSlider::SetPlayPosition(double value) {
    if (std::isnan(value) && std::isnan(m_play_position)) return;
    m_play_position = value;
    update();
}

void CRangeSlider::SetSelection(double l, double r) {
    m_model.SetSelection(l, r);
    update();
}

// Every handler gives the model the widget's current size first, so it never maps with a stale one.
void CRangeSlider::SyncGeometry() {
    m_model.SetClientSize(width(), height());
}

const QPixmap& CRangeSlider::Background(qreal dpr) {
    const QSize device_size = (QSizeF(size()) * dpr).toSize();
    if (m_background.size() != device_size || m_background.devicePixelRatio() != dpr) {
        m_background = QPixmap(device_size);
        m_background.setDevicePixelRatio(dpr);
        m_background.fill(Qt::transparent);
        QPainter painter(&m_background);
        painter.setRenderHint(QPainter::Antialiasing);
        // The track picture is uniform from left to right, so stretching it over the width keeps it crisp.
        m_track.Draw(painter, QRectF(0, track_top, width(), track_height));
    }
    return m_background;
}

void CRangeSlider::paintEvent(QPaintEvent*) {
    SyncGeometry();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.drawPixmap(0, 0, Background(painter.device()->devicePixelRatioF()));

    const int h = height();
    const int lp = m_model.LeftPixel();
    const int rp = m_model.RightPixel();
    const int tw = RangeSliderModel::thumb_width;
    m_left_thumb.Draw(painter, QRectF(lp, 0, thumb_picture_width, h));
    // The right thumb's picture starts one pixel into its hit area, past the bar's last column.
    m_right_thumb.Draw(painter, QRectF(rp + tw + 1, 0, thumb_picture_width, h));
    const int bar_width = rp - lp + 2;
    if (bar_width > 0) m_bar.Draw(painter, QRectF(lp + tw - 1, bar_top, bar_width, bar_height));

    if (!std::isnan(m_play_position)) {
        // The playing preview's place: a thin line across the track, in the thumbs' middle coordinate.
        const int x = m_model.PixelOfValue(m_play_position) + tw;
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(QPen(QColor(255, 255, 255), 2));
        painter.drawLine(x, 1, x, h - 2);
        painter.setRenderHint(QPainter::Antialiasing);
    }

    if (m_keyboard_focus && hasFocus()) {
        // Only keyboard users need to see where the focus is; a click shows it by the drag itself.
        QPen pen(palette().color(QPalette::Highlight), 1, Qt::DotLine);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(pen);
        painter.drawLine(tw, h - 1, width() - tw - 1, h - 1);
    }
}

void CRangeSlider::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    update();
    SyncGeometry();
    // Qt keeps sending the mouse to this widget while the button is held, wherever the cursor goes.
    m_model.Press(PixelOf(event->position().x()), PixelOf(event->position().y()));
}

void CRangeSlider::mouseMoveEvent(QMouseEvent* event) {
    if (!m_model.Dragging()) return;
    SyncGeometry();
    m_model.Move(PixelOf(event->position().x()));
    update();
}

void CRangeSlider::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !m_model.Dragging()) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    m_model.Release();
    update();
}

void CRangeSlider::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    const bool page = key == Qt::Key_PageUp || key == Qt::Key_PageDown;
    const bool ours =
        page || key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Home || key == Qt::Key_End;
    if (!ours || (event->modifiers() & Qt::ControlModifier)) {
        QWidget::keyPressEvent(event);
        return;
    }
    SyncGeometry();
    if (key == Qt::Key_Home || key == Qt::Key_End)
        m_model.ToEnd(key == Qt::Key_End);
    else if (page)
        m_model.Arrow(key == Qt::Key_PageUp ? 1 : -1, true);
    else
        m_model.Arrow(key == Qt::Key_Right ? 1 : -1, event->modifiers() & Qt::ShiftModifier);
    // A key that asked for less than the gap is told why the thumb stopped short, without a dialog in the
    // way.
    if (m_model.KeyHeldByGap() && !m_gap_hint.isEmpty())
        QToolTip::showText(mapToGlobal(QPoint(width() / 2, 0)), m_gap_hint, this, rect(), 3000);
    update();
}

void CRangeSlider::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    const Qt::FocusReason reason = event->reason();
    m_keyboard_focus =
        reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
    update();
}

void CRangeSlider::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    m_keyboard_focus = false;
    update();
}
