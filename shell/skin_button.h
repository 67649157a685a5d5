// A flat push button that draws a picture which changes while the mouse is over it, optional text beside or
// under the picture, and either its own background colour or none at all (the parent shows through). Used
// for every picture button of the main window: add and remove videos, Start and Stop, preview play and
// pause, Help.
//
// Pictures are named by resource number: picture n is ":/artwork/n.svg" of the Qt resources (see
// artwork_picture.h for the scheme). Icons and bitmaps share that numbering; a bitmap additionally has a
// transparent colour whose pixels show the background.
//
// Behaviour: a left click, Space while focused, a mnemonic ('&' in the text: Alt+letter) and the second
// press of a double click all click the button. The hover look follows the mouse but not a press begun
// elsewhere. Disabling a focused button hands the focus on to the next widget in the tab chain (or its
// parent), and a disabled button draws its picture grey.
#pragma once

#include "shell/artwork_picture.h"

#include <QAbstractButton>
#include <QColor>
#include <QPalette>
#include <QPixmap>

#include <array>

class CSkinButton : public QAbstractButton {
    Q_OBJECT

  public:
    // The six colour slots: background and text while hovered or pressed, normally, and while focused.
    enum ColourSlot {
        BackHover = 0,
        TextHover = 1,
        BackNormal = 2,
        TextNormal = 3,
        BackFocus = 4,
        TextFocus = 5,
    };

    // Results of the settings.
    static constexpr int ok = 0;
    static constexpr int picture_unreadable = 1; // SetIcon, SetBitmaps: a picture could not be loaded
    static constexpr int no_such_slot = 3;       // SetColor: slot above 5
    static constexpr int no_such_align = 4;      // SetAlign: value above 3

    explicit CSkinButton(QWidget* parent = nullptr);
    explicit CSkinButton(const QString& text, QWidget* parent = nullptr);

    // Icon pictures `hover_icon` (shown while the mouse is over the button or it is pressed) and
    // `normal_icon` (otherwise; 0: none, the hover icon is then shown always), each at its own size. Replaces
    // any earlier pictures. Returns picture_unreadable, with no pictures left, when a non-zero id has no
    // picture.
    int SetIcon(int hover_icon, int normal_icon = 0);
    // Bitmap pictures, like SetIcon, each with the colour that is transparent in it (an invalid colour:
    // none). A disabled button draws them grey unless SetGreyWhenDisabled(false).
    int SetBitmaps(int hover_bitmap, const QColor& hover_transparent, int normal_bitmap = 0,
                   const QColor& normal_transparent = QColor());
    // The same from images in memory (a null image stands for none).
    int SetBitmaps(const QImage& hover_bitmap, const QColor& hover_transparent,
                   const QImage& normal_bitmap = QImage(), const QColor& normal_transparent = QColor());

    // Sets colour slot `slot` (ColourSlot); an invalid colour returns it to the palette's colour (button face
    // for backgrounds, button text for texts). A change of the application's palette returns every slot to
    // the palette's colours.
    int SetColor(int slot, const QColor& colour, bool repaint = true);
    // The colour slot `slot` stands for now; invalid for a slot above 5.
    QColor GetColor(int slot) const;

    // Where the picture goes: 0 left of the text (centred without text), 1 above the text (centred without
    // text), 2 right of the text (top centre without text), 3 top-left corner.
    int SetAlign(int align, bool repaint = true);
    // Whether a one-pixel frame shows the hovered (raised) and pressed (sunken) state; on by default.
    int DrawBorder(bool border = true, bool repaint = true);
    // Paint no background of its own, so the parent shows through around the picture.
    int DrawTransparent(bool repaint = false);
    // Whether a disabled button draws its bitmaps grey (on by default). Icons are always drawn grey.
    int SetGreyWhenDisabled(bool grey, bool repaint = true);
    // Sets the tooltip text and whether it is shown; a null text changes nothing.
    int SetTooltipText(const QString& text, bool activate = true);

    bool IsHovered() const { return m_hover; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    // One picture with its transparent colour and its renderings at the last scale asked for.
    struct Face {
        ArtworkPicture picture;
        QColor transparent;
        qreal dpr = 0;
        QPixmap plain;
        QPixmap greyed;

        const QPixmap& Get(qreal scale, bool grey);
    };

    void ClearPictures();
    void SetHover(bool hover);
    void Repaint(bool repaint);
    QColor SlotColour(int slot) const;

    Face m_hover_face;
    Face m_normal_face;
    bool m_icons = false; // the faces are icons (always grey when disabled) rather than bitmaps
    bool m_hover = false;
    bool m_transparent = false;
    bool m_border = true;
    bool m_grey_when_disabled = true;
    bool m_keyboard_focus = false;
    bool m_focus_lost_to_disabling = false;
    int m_align = 0;
    std::array<QColor, 6> m_colours; // invalid: the palette's colour
    QPalette m_application_palette;  // the desktop's colours the slots were last reset for
};
