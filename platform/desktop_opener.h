// Opening a file or folder with the desktop's own program for it (the help book in the browser, an output in
// the video player, a folder in the file manager).
#pragma once

#include <QUrl>

#include <functional>

class QObject;

// Asks the desktop to open `url`; false when nothing could be asked. A desktop opener that starts and then
// fails (a browser that cannot show the page) tells only by its exit status, so where the desktop's opener
// program is run here, `failed_later` is called with `url` once it has ended without opening it. The
// waiting lives as long as `context`.
bool OpenOnDesktop(const QUrl& url, QObject* context, std::function<void(const QUrl&)> failed_later);
