/*
 * Decodes resource 120 of type "#14" into a QIcon, or returns an empty icon when the resource is
 * missing or cannot be decoded.
 */
#include "bootutility/ui/AppIcon.h"

#include <QImage>
#include <QPixmap>

#include "os/Resources.h"

namespace bootutility::ui {

QIcon AppIcon() {
    const auto bytes = os::findResource("#14", kAppIconId);
    QImage image;
    if (bytes.empty() || !image.loadFromData(bytes.data(), int(bytes.size()))) return {};
    return QIcon(QPixmap::fromImage(image));
}

}  // namespace bootutility::ui
