// Clips for the preview tests, made in a temporary folder, and the frame index read back from a picture.
#pragma once

#include "tools/mediagen/mediagen.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QString>
#include <QTemporaryDir>

#include <string>

// The index the generator drew into a picture delivered by the preview; -1 when unreadable.
inline int FrameIndexOf(const QImage& picture) {
    const QImage luma = picture.convertToFormat(QImage::Format_Grayscale8);
    return mediagen::read_frame_index(luma.constBits(), int(luma.bytesPerLine()), luma.width(),
                                      luma.height());
}

class PreviewClips {
  public:
    // Makes the clip `name` from `spec` in the folder; fails the test when it cannot.
    QString Make(const std::string& name, const mediagen::ClipSpec& spec) {
        const std::string path = m_folder.filePath(QString::fromStdString(name)).toStdString();
        std::string error;
        EXPECT_TRUE(mediagen::make_clip(path, spec, &error)) << error;
        return QString::fromStdString(path);
    }
    QString PathOf(const std::string& name) const { return m_folder.filePath(QString::fromStdString(name)); }

  private:
    QTemporaryDir m_folder;
};
