// The preview's screen: paints the newest picture, centred on black, filling the widget it sits in.
#pragma once

#include <QImage>
#include <QWidget>

class PreviewPictureView : public QWidget {
    Q_OBJECT
  public:
    explicit PreviewPictureView(QWidget* parent = nullptr);

    // Shows `picture` from the next paint on.
    void SetPicture(const QImage& picture);
    const QImage& Picture() const { return m_picture; }
    // Shows black only.
    void Clear();

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QImage m_picture;
};
