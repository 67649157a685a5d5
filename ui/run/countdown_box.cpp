/*
 * Builds a self-deleting warning box with a one-second timer parented to it. Each tick lowers a
 * shared count and rewrites the text, and at zero the box closes and `act` runs. Any button click
 * stops the timer, and only the now button runs `act`.
 */
#include "ui/run/countdown_box.h"

#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <memory>

void OpenCountdownBox(QWidget* parent, const CountdownLook& look, int seconds,
                      std::function<QString(int)> text, std::function<void()> act) {
    auto* countdown =
        new QMessageBox(QMessageBox::Warning, look.caption, text(seconds), QMessageBox::Cancel, parent);
    countdown->setObjectName(look.object_name);
    countdown->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton* now = countdown->addButton(look.now_button, QMessageBox::AcceptRole);
    countdown->setDefaultButton(QMessageBox::Cancel);
    auto* tick = new QTimer(countdown);
    tick->setInterval(1000);
    // The count lives in a shared int because the lambda's captures are const. From 60, the text
    // shows 59 after the first tick and the box acts on the sixtieth.
    auto left = std::make_shared<int>(seconds);
    QObject::connect(tick, &QTimer::timeout, countdown, [countdown, left, text, act] {
        if (--*left > 0) {
            countdown->setText(text(*left));
            return;
        }
        countdown->close();
        act();
    });
    QObject::connect(countdown, &QMessageBox::buttonClicked, countdown,
                     [now, tick, act](QAbstractButton* button) {
                         // Cancel and the now button both stop the count.
                         tick->stop();
                         if (button == now) act();
                     });
    tick->start();
    countdown->open();
}
