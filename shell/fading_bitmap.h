// CFadingBitmap: shows one of our pictures by fading it in over whatever lies beneath it, then paints it
// plainly. The fade runs from a timer on the UI thread, so the control stays responsive and only its paint
// handler draws on screen.
#pragma once

#include <QImage>
#include <QWidget>

class QTimer;

class CFadingBitmap : public QWidget {
    Q_OBJECT

  public:
    explicit CFadingBitmap(QWidget* parent = nullptr);

    // Loads picture `bitmap_id` (its low 16 bits count), sizes the control to the picture keeping its
    // position, raises it above its siblings and starts the fade: 52 steps of alpha 0, 5, ..., 255, each
    // drawn over the result of the one before, `step_delay_ms` apart, then the plain picture (about 5.2 s
    // with a delay of 100). A fade already running starts over. False, with nothing started or changed, when
    // there is no such picture.
    bool FadeIn(int bitmap_id, int step_delay_ms = 100);

    bool IsFadedIn() const { return m_faded_in; }

  signals:
    // A fade step has been drawn with this alpha (0 to 255).
    void FadeStepDrawn(int alpha);
    // The fade has finished; from now on the plain picture shows.
    void FadedIn();

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void Step();

    QTimer* m_timer;  // a child: it stops when the control goes
    QImage m_picture; // the picture at the control's pixel density
    QImage m_canvas;  // the fade so far, each step composed over the last
    int m_bitmap_id = 0;
    int m_next_alpha = 0;
    bool m_faded_in = false;
};
