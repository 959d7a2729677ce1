/*
 * Loads the preview icon once into a function-local static and returns that same image on every
 * call.
 */
#include "ui/components/BrandIcon.h"

#include "ui/style/ResourceFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>

namespace loomia {

const QImage& BrandIcon::image() {
    static const QImage icon = [] {
        const QString file =
            QDir(ResourceFolder::images()).absoluteFilePath(QStringLiteral("AppIconPreview.png"));
        if (!QFileInfo::exists(file)) {
            return QImage();
        }
        QImageReader reader(file);
        // A failed read also yields a null image, and it stays cached with no retry.
        return reader.read();
    }();
    return icon;
}

} // namespace loomia
