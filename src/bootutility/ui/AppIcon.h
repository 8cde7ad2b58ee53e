#pragma once
// The program's icon (resource 120).
#include <QIcon>

namespace bootutility::ui {

constexpr int kAppIconId = 120;

// Empty when the resource is missing or no image.
QIcon AppIcon();

}  // namespace bootutility::ui
