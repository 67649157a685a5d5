// The window's skin: a Qt style sheet in the skin file beside the program, with the pictures it names in the
// "skin" folder next to it (written url(skin:name.svg) in the sheet). The calls keep the order of start-up:
// Start, Activate, LoadSkin, ApplySkin, then the per-window and per-combo-box calls while the page is built,
// and Shutdown on the way out. Without a readable skin file every call is harmless and the window keeps the
// desktop's own look.
#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

inline constexpr const char* kSkinFileName = "Zizav.skf";

class SkinEngine {
  public:
    // First call: forgets any earlier skin. `mode` is kept for the start-up order and must be 0.
    void Start(int mode);
    // 1 lets the skin take effect, 0 keeps the desktop look whatever is loaded.
    void Activate(int active);
    // Reads the style sheet of `file` (a relative name is taken in the working folder); false when it cannot
    // be read, and the window then stays unskinned.
    bool LoadSkin(const QString& file);
    // Makes the loaded skin the one later windows get.
    void ApplySkin();
    // A page (`kind` 0) gets the whole sheet for itself and its children; a single control (`kind` 1) is
    // marked so that the sheet's rules for skinned controls pick it out.
    void DecorateWindow(QWidget* window, int kind);
    // Marks a combo box for the sheet's drop-down rules (`skinned` 1), or unmarks it (0).
    void DecorateComboBox(QWidget* box, int skinned);
    // Gives every decorated window its desktop look back.
    void Shutdown();

    // The sheet the windows get now; empty when unskinned.
    const QString& StyleSheet() const { return m_applied; }

  private:
    void Mark(QWidget* widget, const char* role);

    bool m_active = false;
    QString m_loaded;
    QString m_applied;
    QList<QPointer<QWidget>> m_decorated;
};
