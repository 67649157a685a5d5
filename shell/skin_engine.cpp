/*
 * Keeps a style sheet read from a skin file and hands it to widgets: LoadSkin stores the text,
 * ApplySkin passes it on only while activated, and the Decorate calls give a page the whole sheet
 * or tag a control with a "skin" property the sheet can match. Every touched widget is held
 * through a QPointer, so Shutdown can undo this on those still alive.
 */
#include "shell/skin_engine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStyle>

void SkinEngine::Start(int mode) {
    Q_UNUSED(mode);
    Shutdown();
    m_active = false;
    m_loaded.clear();
}

void SkinEngine::Activate(int active) {
    m_active = active != 0;
}

bool SkinEngine::LoadSkin(const QString& file) {
    QFile sheet(file);
    // A failed read returns before the assignment, so any text loaded earlier stays in place.
    if (!sheet.open(QIODevice::ReadOnly | QIODevice::Text)) return false;
    m_loaded = QString::fromUtf8(sheet.readAll());
    // The sheet names its pictures as skin:NAME, found in the "skin" folder beside the skin file.
    QDir::setSearchPaths("skin", {QFileInfo(sheet).absoluteDir().filePath("skin")});
    return true;
}

void SkinEngine::ApplySkin() {
    m_applied = m_active ? m_loaded : QString();
}

void SkinEngine::DecorateWindow(QWidget* window, int kind) {
    if (!window || m_applied.isEmpty()) return;
    if (kind == 0) {
        window->setStyleSheet(m_applied);
        m_decorated << window;
    } else {
        Mark(window, "control");
    }
}

void SkinEngine::DecorateComboBox(QWidget* box, int skinned) {
    if (!box || m_applied.isEmpty()) return;
    // Unmarking sets an empty role rather than removing the property.
    Mark(box, skinned ? "combo" : "");
}

void SkinEngine::Shutdown() {
    for (const QPointer<QWidget>& widget : m_decorated) {
        if (!widget) continue;
        widget->setStyleSheet(QString());
        // An invalid QVariant removes the dynamic property.
        widget->setProperty("skin", QVariant());
    }
    m_decorated.clear();
    m_applied.clear();
}

void SkinEngine::Mark(QWidget* widget, const char* role) {
    widget->setProperty("skin", QString(role));
    // A changed property takes effect in the sheet only once the widget is polished again.
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
    m_decorated << widget;
}
