// The minute's countdown before the end of a run does something the user may want to stop (powering off,
// suspending, quitting, a command): a warning box that counts down each second, a button that acts at once
// and Cancel. Non-modal, so the window's events go on; it deletes itself when closed.
#pragma once

#include <QString>

#include <functional>

class QWidget;

struct CountdownLook {
    QString object_name; // for the tests to find it
    QString caption;
    QString now_button; // the button that acts at once
};

// Opens the countdown over `parent` from `seconds`, its text `text(seconds left)`; `act` runs when it reaches
// zero or the now button is clicked, never after Cancel.
void OpenCountdownBox(QWidget* parent, const CountdownLook& look, int seconds,
                      std::function<QString(int)> text, std::function<void()> act);
