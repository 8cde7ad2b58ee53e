#pragma once
// Bitmaps of the program's resources (type "#2", stored as image files: BMP or PNG).
#include <QImage>
#include <optional>

namespace skinlib {

constexpr const char* kBitmapType = "#2";

// None when id is 0, the program has no such bitmap, or its bytes are no image.
std::optional<QImage> LoadBitmapResource(int id);

}  // namespace skinlib
