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
    // Shows the preview picture at the selected task's begin again.
    virtual void PreviewRefresh() = 0;
    // Opens the help book (the frame's F1).
    virtual void ShowHelp() = 0;
};
