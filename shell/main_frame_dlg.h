// The program's frame window: a top-level window whose only content is the main window page, at least of the
// designed size and remembered in size and place. Closing it asks the page first (which stops or keeps a
// running conversion); moving it refreshes the preview picture; F1 opens the help.
#pragma once

#include "shell/frame_page.h"

#include <QWidget>

class SkinEngine;

class CMainFrameDlg : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kWidth = 780;
    static constexpr int kHeight = 580;

    explicit CMainFrameDlg(QWidget* parent = nullptr);
    ~CMainFrameDlg() override;

    // Takes the page in (its widget becomes the frame's child at (2, 2), as wide as the frame less 2 pixels
    // and 18 pixels taller, clipped at the frame's bottom edge) and hands it to the skin's window call. The page outlives nothing of the frame.
    void SetPage(FramePage* page, SkinEngine& skin);
    FramePage* Page() const { return m_page; }

  protected:
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void PlacePage();

    FramePage* m_page = nullptr;
};
