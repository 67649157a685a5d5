/*
 * Checks that the skin engine styles a page's combo box from a sheet only when the sheet has
 * loaded, the engine is active and the box is marked, and that the styling ends at Shutdown. It
 * also checks that a bare sheet name is found in the working folder, along with the pictures in
 * the skin folder beside it. SkinnedPage builds a page with one combo box and calls the engine in
 * the start-up order: Start, Activate, LoadSkin, ApplySkin, DecorateWindow, DecorateComboBox. Each
 * test judges the look by grabbing the box and comparing one pixel with the sheet's background
 * colour.
 */
#include "shell/skin_engine.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QVBoxLayout>

namespace {

// This is the background the sheet gives marked combo boxes, so a sampled pixel equal to it shows
// that the sheet reached the box.
const QColor skinned_combo(1, 2, 200);

// A page with one combo box, skinned by the start-up order of calls from a sheet in a fresh folder.
struct SkinnedPage {
    // Each page has its own temporary folder, so one test's sheet is never seen by another.
    QTemporaryDir folder;
    QWidget page;
    // The page is the parent, so Qt deletes the box along with the page widget.
    QComboBox* combo = new QComboBox(&page);
    SkinEngine skin;

    SkinnedPage() {
        new QVBoxLayout(&page);
        page.layout()->addWidget(combo);
        combo->addItem("H.264");
        page.resize(200, 60);
    }
    void WriteSheet(const QByteArray& sheet) {
        QFile file(folder.filePath(kSkinFileName));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(sheet);
    }
    // StartUp returns LoadSkin's result, but the later calls still run when loading failed. The
    // failure test therefore sees the look a fully decorated page gets without a sheet.
    bool StartUp(int active = 1) {
        skin.Start(0);
        skin.Activate(active);
        const bool loaded = skin.LoadSkin(folder.filePath(kSkinFileName));
        skin.ApplySkin();
        skin.DecorateWindow(&page, 0);
        skin.DecorateComboBox(combo, 1);
        return loaded;
    }
    // ensurePolished lets pending style changes reach the widgets before the grab. The sample
    // point is a quarter of the way across and halfway down the box.
    QColor ComboMiddle() {
        page.ensurePolished();
        const QImage image = combo->grab().toImage();
        return image.pixelColor(image.width() / 4, image.height() / 2);
    }
};

const QByteArray sheet = "QComboBox[skin=\"combo\"] { background: rgb(1, 2, 200); border: none; }";

TEST(SkinEngine, SkinsTheMarkedComboBoxesOfADecoratedPageUntilShutdown) {
    SkinnedPage page;
    page.WriteSheet(sheet);
    ASSERT_TRUE(page.StartUp());
    EXPECT_EQ(page.ComboMiddle(), skinned_combo);

    page.skin.DecorateComboBox(page.combo, 0); // an unmarked box keeps the desktop's look
    EXPECT_NE(page.ComboMiddle(), skinned_combo);
    page.skin.DecorateComboBox(page.combo, 1);
    EXPECT_EQ(page.ComboMiddle(), skinned_combo);

    // After Shutdown the box loses the colour, and the page's own style sheet must be empty again.
    page.skin.Shutdown();
    EXPECT_NE(page.ComboMiddle(), skinned_combo);
    EXPECT_TRUE(page.page.styleSheet().isEmpty());
}

TEST(SkinEngine, WithoutASkinFileOrWhenInactiveTheWindowKeepsTheDesktopLook) {
    SkinnedPage missing;
    EXPECT_FALSE(missing.StartUp());
    EXPECT_TRUE(missing.skin.StyleSheet().isEmpty());
    EXPECT_NE(missing.ComboMiddle(), skinned_combo);

    SkinnedPage inactive;
    inactive.WriteSheet(sheet);
    EXPECT_TRUE(inactive.StartUp(0));
    EXPECT_TRUE(inactive.skin.StyleSheet().isEmpty());
    EXPECT_NE(inactive.ComboMiddle(), skinned_combo);
}

TEST(SkinEngine, FindsTheSkinFileInTheWorkingFolderAndItsPicturesBesideIt) {
    SkinnedPage page;
    ASSERT_TRUE(QDir(page.folder.path()).mkdir("skin"));
    QFile picture(page.folder.filePath("skin/mark.txt"));
    ASSERT_TRUE(picture.open(QIODevice::WriteOnly));
    picture.write("found");
    picture.close();
    page.WriteSheet(sheet);

    const QString before = QDir::currentPath();
    // LoadSkin gets only the bare file name below, so it must resolve the name against this
    // working folder. The old folder is restored right after.
    QDir::setCurrent(page.folder.path());
    page.skin.Start(0);
    page.skin.Activate(1);
    EXPECT_TRUE(page.skin.LoadSkin(kSkinFileName));
    QDir::setCurrent(before);

    // Opening the skin: prefix after loading must reach the skin folder next to the sheet.
    QFile named("skin:mark.txt");
    ASSERT_TRUE(named.open(QIODevice::ReadOnly));
    EXPECT_EQ(named.readAll(), "found");
}

} // namespace
