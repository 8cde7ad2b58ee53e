/*
 * Loads program bitmap resources by id into images.
 */
#include "skinlib/GUIBitmap.h"

#include <limits>

#include "os/Resources.h"

namespace skinlib {

std::optional<QImage> LoadBitmapResource(int id) {
    if (id <= 0) return std::nullopt;
    const auto bytes = os::findResource(kBitmapType, uint32_t(id));
    // loadFromData takes an int length, so larger resources are refused rather than cut short.
    if (bytes.empty() || bytes.size() > size_t(std::numeric_limits<int>::max())) {
        return std::nullopt;
    }
    QImage image;
    if (!image.loadFromData(bytes.data(), int(bytes.size()))) return std::nullopt;
    return image;
}

}  // namespace skinlib
