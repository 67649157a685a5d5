// What the frame window needs of the page it holds: the widget, and the page's stop routine and preview
// refresh for closing and moving, and the help for F1.
#pragma once

class QWidget;

class FramePage {
  public:
    virtual ~FramePage() = default;
    virtual QWidget* PageWidget() = 0;
    // Whether a conversion is running; StopConverting asks it to end after the current packet.
    virtual bool IsConverting() const = 0;
    virtual void StopConverting() = 0;
    // The frame is asked to close: true when it may close now. By default a running conversion is asked to
    // stop first; a page may ask the user instead, and close its frame itself later.
    virtual bool CloseRequested() {
        if (IsConverting()) StopConverting();
        return true;
    }
    // Shows the preview picture at the selected task's begin again.
    virtual void PreviewRefresh() = 0;
    // Opens the help book (the frame's F1).
    virtual void ShowHelp() = 0;
};
