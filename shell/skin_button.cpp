#include "shell/skin_button.h"

#include <QApplication>
#include <QEnterEvent>
#include <QFocusEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

#include <algorithm>

namespace {

// Distance of the picture from the edge when the button has text, and the shift of picture and text while
// the button is held down.
constexpr int margin_x = 3;
constexpr int margin_y = 3;
constexpr QPoint pressed_offset(1, 1);

// Where the picture and the text go in `client` for alignment `align`.
struct Placement {
    QRect picture;
    QRect text;
};

Placement Place(const QRect& client, QSize picture, bool has_text, int align) {
    Placement place{QRect(QPoint(0, 0), picture), client};
    const int centred_x = client.left() + (client.width() - picture.width()) / 2;
    const int centred_y = client.top() + (client.height() - picture.height()) / 2;
    switch (align) {
    case 0: // left of the text
        if (has_text) {
            place.picture.moveTo(client.left() + margin_x, centred_y);
            place.text.setLeft(client.left() + margin_x + picture.width());
        } else {
            place.picture.moveTo(centred_x, centred_y);
        }
        break;
    case 1: // above the text
        if (has_text) {
            place.picture.moveTo(centred_x, client.top() + margin_y);
            place.text.setTop(client.top() + margin_y + picture.height());
        } else {
            place.picture.moveTo(centred_x, centred_y);
        }
        break;
    case 2: // right of the text
        if (has_text) {
            const int x = client.left() + client.width() - picture.width() - margin_x;
            place.picture.moveTo(x, centred_y);
            place.text.setLeft(client.left() + margin_x);
            place.text.setRight(x - 1);
        } else {
            place.picture.moveTo(centred_x, client.top());
        }
        break;
    default: // top-left corner
        place.picture.moveTo(client.topLeft());
        break;
    }
    return place;
}

// A one-pixel frame: `top_left` along the top and left edges, `bottom_right` along the others.
void DrawFrame(QPainter& painter, const QRect& r, const QColor& top_left, const QColor& bottom_right) {
    painter.fillRect(QRect(r.left(), r.top(), r.width(), 1), top_left);
    painter.fillRect(QRect(r.left(), r.top(), 1, r.height()), top_left);
    painter.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), bottom_right);
    painter.fillRect(QRect(r.right(), r.top(), 1, r.height()), bottom_right);
}

} // namespace

const QPixmap& CSkinButton::Face::Get(qreal scale, bool grey) {
    if (dpr != scale) {
        plain = QPixmap();
        greyed = QPixmap();
        dpr = scale;
    }
    QPixmap& pixmap = grey ? greyed : plain;
    if (pixmap.isNull() && !picture.IsNull())
        pixmap = QPixmap::fromImage(picture.Render(picture.Size(), scale, transparent, grey));
    return pixmap;
}

CSkinButton::CSkinButton(QWidget* parent) : CSkinButton(QString(), parent) {}

CSkinButton::CSkinButton(const QString& text, QWidget* parent)
    : QAbstractButton(parent), m_application_palette(QApplication::palette()) {
    setText(text); // an '&' in it registers the mnemonic
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true); // hover follows plain moves, not only presses
    // Every click takes the focus, also one made by a mnemonic or by the program.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (focusPolicy() != Qt::NoFocus && !hasFocus()) setFocus(Qt::OtherFocusReason);
    });
}

void CSkinButton::Repaint(bool repaint) {
    if (repaint) update();
}

void CSkinButton::ClearPictures() {
    m_hover_face = Face{};
    m_normal_face = Face{};
}

int CSkinButton::SetIcon(int hover_icon, int normal_icon) {
    ClearPictures();
    m_icons = true;
    Face hover{hover_icon ? ArtworkPicture::FromResource(hover_icon) : ArtworkPicture()};
    Face normal{normal_icon ? ArtworkPicture::FromResource(normal_icon) : ArtworkPicture()};
    update();
    if ((hover_icon && hover.picture.IsNull()) || (normal_icon && normal.picture.IsNull()))
        return picture_unreadable;
    m_hover_face = std::move(hover);
    m_normal_face = std::move(normal);
    return ok;
}

int CSkinButton::SetBitmaps(int hover_bitmap, const QColor& hover_transparent, int normal_bitmap,
                            const QColor& normal_transparent) {
    ClearPictures();
    m_icons = false;
    Face hover{hover_bitmap ? ArtworkPicture::FromResource(hover_bitmap) : ArtworkPicture(),
               hover_transparent};
    Face normal{normal_bitmap ? ArtworkPicture::FromResource(normal_bitmap) : ArtworkPicture(),
                normal_transparent};
    update();
    if ((hover_bitmap && hover.picture.IsNull()) || (normal_bitmap && normal.picture.IsNull()))
        return picture_unreadable;
    m_hover_face = std::move(hover);
    m_normal_face = std::move(normal);
    return ok;
}

int CSkinButton::SetBitmaps(const QImage& hover_bitmap, const QColor& hover_transparent,
                            const QImage& normal_bitmap, const QColor& normal_transparent) {
    ClearPictures();
    m_icons = false;
    m_hover_face = Face{ArtworkPicture::FromImage(hover_bitmap), hover_transparent};
    m_normal_face = Face{ArtworkPicture::FromImage(normal_bitmap), normal_transparent};
    update();
    return ok;
}

int CSkinButton::SetColor(int slot, const QColor& colour, bool repaint) {
    if (slot < 0 || slot > TextFocus) return no_such_slot;
    m_colours[size_t(slot)] = colour;
    Repaint(repaint);
    return ok;
}

QColor CSkinButton::GetColor(int slot) const {
    if (slot < 0 || slot > TextFocus) return {};
    return SlotColour(slot);
}

QColor CSkinButton::SlotColour(int slot) const {
    const QColor& own = m_colours[size_t(slot)];
    if (own.isValid()) return own;
    // Even slots are backgrounds, odd ones texts.
    return palette().color(slot % 2 == 0 ? QPalette::Button : QPalette::ButtonText);
}

int CSkinButton::SetAlign(int align, bool repaint) {
    if (align < 0 || align > 3) return no_such_align;
    m_align = align;
    Repaint(repaint);
    return ok;
}

int CSkinButton::DrawBorder(bool border, bool repaint) {
    m_border = border;
    Repaint(repaint);
    return ok;
}

int CSkinButton::DrawTransparent(bool repaint) {
    m_transparent = true;
    Repaint(repaint);
    return ok;
}

int CSkinButton::SetGreyWhenDisabled(bool grey, bool repaint) {
    m_grey_when_disabled = grey;
    Repaint(repaint);
    return ok;
}

int CSkinButton::SetTooltipText(const QString& text, bool activate) {
    if (text.isNull()) return ok;
    setToolTip(activate ? text : QString());
    return ok;
}

QSize CSkinButton::sizeHint() const {
    QSize picture = m_hover_face.picture.Size().expandedTo(m_normal_face.picture.Size());
    if (text().isEmpty()) return picture.expandedTo(QSize(16, 16)) + QSize(2 * margin_x, 2 * margin_y);
    const QSize text_size =
        fontMetrics().size(Qt::TextShowMnemonic, text()) + QSize(2 * margin_x, 2 * margin_y);
    if (m_align == 1)
        return {std::max(picture.width() + 2 * margin_x, text_size.width()),
                picture.height() + margin_y + text_size.height()};
    return {picture.width() + margin_x + text_size.width(),
            std::max(picture.height() + 2 * margin_y, text_size.height())};
}

QSize CSkinButton::minimumSizeHint() const {
    return sizeHint();
}

void CSkinButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const bool pressed = isDown();
    const bool focused = hasFocus();
    const bool disabled = !isEnabled();
    const QRect client = rect();

    if (!m_transparent)
        painter.fillRect(client, SlotColour(m_hover || pressed ? BackHover
                                            : focused          ? BackFocus
                                                               : BackNormal));

    if (m_border && pressed)
        DrawFrame(painter, client, palette().color(QPalette::Dark), palette().color(QPalette::Light));
    else if (m_border && m_hover)
        DrawFrame(painter, client, palette().color(QPalette::Light), palette().color(QPalette::Dark));

    // The normal picture only in the resting state, and only when there is one; otherwise the hover one.
    Face& face = !pressed && !m_hover && !m_normal_face.picture.IsNull() ? m_normal_face : m_hover_face;
    const bool has_text = !text().isEmpty();
    Placement place = Place(client, face.picture.Size(), has_text, m_align);
    if (pressed) place.picture.translate(pressed_offset);
    if (!face.picture.IsNull()) {
        const bool grey = disabled && (m_icons || m_grey_when_disabled);
        painter.drawPixmap(place.picture.topLeft(), face.Get(painter.device()->devicePixelRatioF(), grey));
    }

    if (has_text) {
        const bool underline = style()->styleHint(QStyle::SH_UnderlineShortcut, nullptr, this);
        const int flags =
            Qt::AlignCenter | Qt::TextWordWrap | (underline ? Qt::TextShowMnemonic : Qt::TextHideMnemonic);
        // Measured with word breaks inside the text area, then centred in it.
        const QSize measured = painter.boundingRect(place.text, flags, text()).size();
        QRect text_rect(place.text.topLeft() + QPoint((place.text.width() - measured.width()) / 2,
                                                      (place.text.height() - measured.height()) / 2),
                        measured);
        if (pressed) text_rect.translate(pressed_offset);
        if (disabled) {
            // Engraved: a light copy one pixel down and right under the palette's disabled text colour, so
            // the text stays readable on a light background too.
            painter.setPen(palette().color(QPalette::Light));
            painter.drawText(text_rect.translated(1, 1), flags, text());
            painter.setPen(palette().color(QPalette::Disabled, QPalette::ButtonText));
            painter.drawText(text_rect, flags, text());
        } else {
            painter.setPen(SlotColour(m_hover || pressed ? TextHover : focused ? TextFocus : TextNormal));
            painter.drawText(text_rect, flags, text());
        }
    }

    if (focused && m_keyboard_focus) {
        // Only a keyboard user needs to see which button Space will press.
        painter.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DotLine));
        painter.drawRect(client.adjusted(1, 1, -2, -2));
    }
}

void CSkinButton::SetHover(bool hover) {
    if (m_hover == hover) return;
    m_hover = hover;
    update();
}

void CSkinButton::mouseMoveEvent(QMouseEvent* event) {
    QAbstractButton::mouseMoveEvent(event);
    // A drag that began elsewhere does not light the button; one that began here keeps or ends its look.
    if ((event->buttons() & Qt::LeftButton) && !m_hover) return;
    SetHover(rect().contains(event->position().toPoint()));
}

// The second press of a double click is a press like the first, so fast clicks all count.
void CSkinButton::mouseDoubleClickEvent(QMouseEvent* event) {
    mousePressEvent(event);
}

void CSkinButton::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    if ((QApplication::mouseButtons() & Qt::LeftButton) && !m_hover) return;
    SetHover(true);
}

void CSkinButton::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    SetHover(false);
}

void CSkinButton::focusInEvent(QFocusEvent* event) {
    QAbstractButton::focusInEvent(event);
    const Qt::FocusReason reason = event->reason();
    m_keyboard_focus =
        reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
}

void CSkinButton::focusOutEvent(QFocusEvent* event) {
    QAbstractButton::focusOutEvent(event);
    m_keyboard_focus = false;
    // Qt takes the focus away from a widget being disabled before it tells the widget of the change.
    m_focus_lost_to_disabling = !isEnabled();
    SetHover(false);
}

void CSkinButton::changeEvent(QEvent* event) {
    QAbstractButton::changeEvent(event);
    switch (event->type()) {
    case QEvent::EnabledChange:
        if (!isEnabled()) {
            SetHover(false);
            // Qt has already handed the focus to the next widget in the tab chain when there is one; when
            // there is none, the parent takes it rather than nobody.
            if (m_focus_lost_to_disabling && !window()->focusWidget() && parentWidget())
                parentWidget()->setFocus(Qt::OtherFocusReason);
        }
        m_focus_lost_to_disabling = false;
        break;
    case QEvent::ActivationChange:
        if (!isActiveWindow()) SetHover(false);
        break;
    case QEvent::PaletteChange:
        // The desktop's colours changed (rather than only a palette set on this button or its parents):
        // custom colours give way to the new ones.
        if (QApplication::palette() != m_application_palette) {
            m_application_palette = QApplication::palette();
            m_colours.fill(QColor());
            update();
        }
        break;
    default:
        break;
    }
}
