// A horizontal slider with two thumbs selecting [left, right] inside [min, max] (64-bit floats; the window
// uses seconds). The user drags either thumb, drags the bar between them to move the whole selection, or
// uses the keys on the part last pressed (the left thumb at first): Left and Right move it by a step (Shift,
// or Page Up and Page Down: the big step), Home and End as far as it goes. The left value never comes nearer
// the right one than the owner's gap (the window keeps one frame). Every change is reported through
// RangeChanged; a play position can be marked on the track. Drawn from artwork pictures 212 (track), 213 and
// 214 (left and right thumb) and 215 (bar).
#pragma once

#include "shell/artwork_picture.h"
#include "shell/range_slider_model.h"

#include <QPixmap>
#include <QString>
#include <QWidget>

#include <limits>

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
    // How far the arrow keys move the selection's part, in value units (plain and with Shift).
    void SetKeySteps(double step, double big_step) { m_model.SetKeySteps(step, big_step); }
    RangePart KeyPart() const { return m_model.KeyPart(); }
    // The least distance kept between left and right, in value units, and the hint shown briefly by the
    // slider when a key asks for less; takes effect at the next change.
    void SetMinGap(double gap, const QString& hint);
    double MinGap() const { return m_model.MinGap(); }
    // A mark on the track at `value` (a playing preview's position); a NaN takes it away.
    void SetPlayPosition(double value);
    double PlayPosition() const { return m_play_position; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  signals:
    // The selection changed or was touched. `part`: Left or Right for a value that SetMinMax or SetSelection
    // pulled into the range; for each move of a drag the part dragged (Left, Right, Both for the bar), except
    // that a right-thumb move that left the right value as it was says Left; for a key, the part it moves.
    // Keys report even when the selection is at an end and did not move.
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
    double m_play_position = std::numeric_limits<double>::quiet_NaN();
    QString m_gap_hint;
};
