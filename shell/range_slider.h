// A horizontal slider with two thumbs selecting [left, right] inside [min, max] (64-bit floats; the window
// uses seconds). The user drags either thumb, drags the bar between them to move the whole selection, or
// uses the Left and Right arrow keys (with Shift only the right end moves). Every change is reported through
// RangeChanged. Drawn from artwork pictures 212 (track), 213 and 214 (left and right thumb) and 215 (bar).
#pragma once

#include "shell/artwork_picture.h"
#include "shell/range_slider_model.h"

#include <QPixmap>
#include <QWidget>

class CRangeSlider : public QWidget {
    Q_OBJECT

  public:
    explicit CRangeSlider(QWidget* parent = nullptr);

    // min = the smaller of a and b, max = the larger; the selection is then pulled into the range (each
    // correction reported, see RangeChanged) and the slider repainted.
    void SetMinMax(double a, double b);
    // left = l and right = r as given, then pulled into [min, max] like SetMinMax does; repaints.
    void SetSelection(double l, double r);
    // The selection as it is now.
    void GetSelection(double& l, double& r) const { m_model.GetSelection(l, r); }
    double GetMin() const { return m_model.Min(); }
    double GetMax() const { return m_model.Max(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  signals:
    // The selection changed or was touched. `part`: Left or Right for a value that SetMinMax or SetSelection
    // pulled into the range; for each move of a drag the part dragged (Left, Right, Both for the bar), except
    // that a right-thumb move that left the right value as it was says Left; Both for a plain arrow key and
    // Left for Shift+arrow. Arrow keys report even when the selection is at an end and did not move.
    // `finished` is true only for the report that ends a mouse drag (sent when the button is released, naming
    // the part dragged). Emitted synchronously, before the change's caller returns: keep the connection
    // direct (the default within the UI thread). A handler may call SetSelection; the corrections that call
    // makes are reported from inside this signal, before the outer change continues.
    void RangeChanged(RangePart part, bool finished);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

  private:
    void SyncGeometry();
    const QPixmap& Background(qreal dpr);

    RangeSliderModel m_model;
    ArtworkPicture m_track;
    ArtworkPicture m_left_thumb;
    ArtworkPicture m_right_thumb;
    ArtworkPicture m_bar;
    QPixmap m_background; // the track across the whole control, at the size and scale it was made for
    bool m_keyboard_focus = false; // focus came from the keyboard: show it
};
