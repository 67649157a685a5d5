#include "shell/range_slider_model.h"

#include <algorithm>
#include <utility>

RangeSliderModel::RangeSliderModel(Notify notify) : m_notify(std::move(notify)) {}

void RangeSliderModel::Emit(RangePart part, bool finished) const {
    if (m_notify) m_notify(part, finished);
}

void RangeSliderModel::SetMinMax(double a, double b) {
    m_min = std::min(a, b);
    m_max = std::max(a, b);
    Normalise();
}

void RangeSliderModel::SetSelection(double l, double r) {
    m_left = l;
    m_right = r;
    Normalise();
}

// Each correction is notified as it happens, and a handler may change the selection again before the next
// check, so every check reads the members afresh.
void RangeSliderModel::Normalise() {
    if (m_left < m_min) {
        m_left = m_min;
        Emit(RangePart::Left, false);
        if (m_right < m_left) {
            m_right = m_left;
            Emit(RangePart::Right, false);
        }
    }
    if (m_right > m_max) {
        m_right = m_max;
        Emit(RangePart::Right, false);
        if (m_left > m_right) {
            m_left = m_right;
            Emit(RangePart::Left, false);
        }
    }
    // A selection given the wrong way round ends where it begins: the end never lies before the begin.
    if (m_right < m_left) {
        m_right = m_left;
        Emit(RangePart::Right, false);
    }
    // Too narrow a selection widens towards the end, and from the end back when the end is reached.
    if (m_right - m_left < Gap()) {
        m_right = std::min(m_left + Gap(), m_max);
        Emit(RangePart::Right, false);
        if (m_right - m_left < Gap()) {
            m_left = m_right - Gap();
            Emit(RangePart::Left, false);
        }
    }
}

double RangeSliderModel::Gap() const {
    return std::min(m_min_gap, std::max(0.0, m_max - m_min));
}

void RangeSliderModel::SetClientSize(int width, int height) {
    m_track_width = std::max(0, width - 2 * thumb_width);
    m_height = std::max(0, height);
}

int RangeSliderModel::ValueToPixel(double value) const {
    const double span = m_max - m_min;
    if (!(span > 0) || m_track_width <= 0) return 0;
    const double pixel = m_track_width * (value - m_min) / span + 0.5;
    // A selection inside [min, max] maps into [0, track_width]; the bounds only keep odd values (an infinite
    // span, a NaN) from turning into an undefined integer conversion.
    if (!(pixel > 0)) return 0;
    if (pixel >= m_track_width) return m_track_width;
    return int(pixel);
}

PixelRect RangeSliderModel::LeftThumbRect() const {
    const int lp = LeftPixel();
    return {lp, 0, lp + thumb_width, m_height};
}

PixelRect RangeSliderModel::RightThumbRect() const {
    const int rp = RightPixel();
    return {rp + thumb_width, 0, rp + 2 * thumb_width, m_height};
}

PixelRect RangeSliderModel::BarRect() const {
    return {LeftThumbRect().right + 1, 0, RightThumbRect().left - 1, m_height};
}

bool RangeSliderModel::Press(int x, int y) {
    if (m_dragging) return true;
    PixelRect hit;
    if (const PixelRect r = LeftThumbRect(); r.Contains(x, y)) {
        m_drag_part = RangePart::Left;
        hit = r;
    } else if (const PixelRect r = RightThumbRect(); r.Contains(x, y)) {
        m_drag_part = RangePart::Right;
        hit = r;
    } else if (const PixelRect r = BarRect(); r.Contains(x, y)) {
        m_drag_part = RangePart::Both;
        hit = r;
    } else {
        return false;
    }
    m_dragging = true;
    m_key_part = m_drag_part; // the keys go on with what the mouse took
    m_drag_offset_x = x - (hit.left + hit.right) / 2;
    return true;
}

void RangeSliderModel::Move(int x) {
    if (!m_dragging) return;
    // p is where the grabbed part's centre now is; taking off half a thumb (left), one and a half thumbs
    // (right) or one thumb (bar, whose centre lies between the thumbs' inner edges) gives the track pixel.
    const int p = x - m_drag_offset_x;
    const double span = m_max - m_min;
    // With an empty range or no track there is no pixel-to-value scale: the values stay (both are at min
    // already) and the move is still reported.
    const bool can_move = span > 0 && m_track_width > 0;
    RangePart part = m_drag_part;
    switch (m_drag_part) {
    case RangePart::Left:
        if (can_move) {
            double left = m_min + (p - thumb_width / 2) / double(m_track_width) * span;
            if (left >= m_right - Gap()) left = m_right - Gap();
            if (left <= m_min) left = m_min;
            m_left = left;
        }
        break;
    case RangePart::Right: {
        const double before = m_right;
        if (can_move) {
            double right = m_min + (p - 3 * thumb_width / 2) / double(m_track_width) * span;
            if (right <= m_left + Gap()) right = m_left + Gap();
            if (right >= m_max) right = m_max;
            m_right = right;
        }
        // The right part is named only when the right value actually moved; a move that left it where it
        // was (held at the left thumb or at max) is reported as the left part.
        part = m_right != before ? RangePart::Right : RangePart::Left;
        break;
    }
    case RangePart::Both:
        if (can_move) {
            const double width = m_right - m_left;
            const double centre = (p - thumb_width) / double(m_track_width) * span;
            double left = m_min + centre - width / 2;
            double right = m_min + (centre + width / 2);
            if (left <= m_min) {
                left = m_min;
                right = m_min + width;
            }
            if (right >= m_max) {
                right = m_max;
                left = m_max - width;
            }
            m_left = left;
            m_right = right;
        }
        break;
    }
    Emit(part, false);
}

void RangeSliderModel::Release() {
    if (!m_dragging) return;
    m_dragging = false;
    Emit(m_drag_part, true);
}

void RangeSliderModel::SetKeySteps(double step, double big_step) {
    m_key_step = step;
    m_key_big_step = big_step;
}

void RangeSliderModel::Arrow(int direction, bool big) {
    const double step = (big ? m_key_big_step : m_key_step) * (direction < 0 ? -1 : 1);
    if (!(m_max > m_min) || m_track_width <= 0) return;
    MoveKeyPart(step, false);
}

void RangeSliderModel::ToEnd(bool far_end) {
    if (!(m_max > m_min) || m_track_width <= 0) return;
    MoveKeyPart(far_end ? m_max - m_min : m_min - m_max, true);
}

// Moves the part the keys move by `delta`, held by the other thumb and the range's ends: the left thumb
// never comes nearer the right one than the gap, whatever the keys ask; whether a thumb was held so is kept
// for the widget to say.
void RangeSliderModel::MoveKeyPart(double delta, bool to_end) {
    m_key_held_by_gap = false;
    const double gap = Gap();
    switch (m_key_part) {
    case RangePart::Left: {
        const double wanted = m_left + delta;
        const double limit = std::max(m_min, m_right - gap);
        m_key_held_by_gap = gap > 0 && wanted > limit;
        m_left = std::clamp(wanted, m_min, limit);
        break;
    }
    case RangePart::Right: {
        const double wanted = m_right + delta;
        const double limit = std::min(m_max, m_left + gap);
        m_key_held_by_gap = gap > 0 && wanted < limit;
        m_right = std::clamp(wanted, limit, m_max);
        break;
    }
    case RangePart::Both: {
        const double width = m_right - m_left;
        const double left = std::clamp(m_left + delta, m_min, m_max - width);
        m_left = left;
        m_right = to_end && delta > 0 ? m_max : left + width;
        break;
    }
    }
    Emit(m_key_part, false);
}
