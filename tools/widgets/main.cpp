// quillon-widgets: the window's own widgets in every state, for looking at them.
//   quillon-widgets                      shows the gallery
//   quillon-widgets --animate            ... with the converting row moving on
//   quillon-widgets --screenshot FILE    writes the window, once the picture has faded in, to a PNG and exits
#include "shell/fading_bitmap.h"
#include "tools/widgets/gallery_window.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QPixmap>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QCommandLineParser options;
    options.setApplicationDescription("Shows Quillon's own widgets in every state.");
    options.addHelpOption();
    const QCommandLineOption screenshot("screenshot", "Write the window to FILE (PNG) and exit.", "FILE");
    const QCommandLineOption animate("animate", "Move the converting row on while the gallery shows.");
    options.addOption(screenshot);
    options.addOption(animate);
    options.process(app);

    GalleryWindow window(100);
    window.show();
    window.FocusTaskList(2);
    if (options.isSet(animate)) window.AnimateProgress();

    if (options.isSet(screenshot)) {
        const QString file = options.value(screenshot);
        auto save = [&window, file] {
            if (!window.grab().save(file, "PNG")) {
                std::fprintf(stderr, "quillon-widgets: cannot write %s\n", qPrintable(file));
                QApplication::exit(1);
                return;
            }
            QApplication::exit(0);
        };
        // The picture has faded in: let the last repaint through, then take the window as it is.
        QObject::connect(window.IdlePicture(), &CFadingBitmap::FadedIn, &window,
                         [save] { QTimer::singleShot(50, save); });
        if (window.IdlePicture()->IsFadedIn()) QTimer::singleShot(50, save);
    }
    return app.exec();
}
