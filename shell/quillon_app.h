// Start-up and shutdown of the desktop program: the skin comes up in its fixed order of calls, the frame
// window is shown with the page the caller makes, and the event loop runs until the frame closes.
#pragma once

#include "shell/frame_page.h"

#include <functional>
#include <memory>

class CMainFrameDlg;
class QApplication;
class SkinEngine;

class CQuillonApp {
  public:
    // Makes the page inside `frame`, with the skin for its per-control calls; the frame owns the page's
    // widget.
    using PageFactory = std::function<FramePage*(CMainFrameDlg& frame, SkinEngine& skin)>;

    // The skin's start-up calls in their fixed order, with the skin file beside the program; Run makes them,
    // and so do the benchmarks that build the window without the program's main.
    static void StartSkin(SkinEngine& skin);
    // Runs the program; returns the event loop's exit code.
    static int Run(QApplication& app, const PageFactory& make_page);
};
