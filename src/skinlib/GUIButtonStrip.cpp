/*
 * Sizes stretched button faces and builds them from a source strip laid out as a left cap, one
 * middle tile and a right cap.
 */
#include "skinlib/GUIButtonStrip.h"

#include <QPainter>
#include <algorithm>
#include <cstdint>

namespace skinlib {

namespace {
constexpr int kNarrowest = 75;
}

// Example: text 100 wide gives 116, and anything below 59 gives the 75 minimum, since 59 + 16 =
// 75.
int GUIButtonTargetWidth(int textWidth) {
    return textWidth >= 59 ? textWidth + 16 : kNarrowest;
}

int GUIButtonWidth(int target, int left, int middle, int right) {
    const int64_t w = std::max(target, kNarrowest);
    if (middle <= 0) return int(w);
    const int64_t caps = int64_t(left) + right;
    // Ceiling division; example target 90, caps 10 + 10, middle 20: ceil(70/20) = 4 tiles, width
    // 100. There is at least one tile even when the caps alone exceed the width.
    const int64_t tiles = std::max<int64_t>(1, (w - caps + middle - 1) / middle);
    return int(std::min<int64_t>(caps + tiles * middle, INT32_MAX));
}

QImage BuildButtonStrip(const QImage& source, int width, int left, int middle, int right) {
    QImage face(std::max(width, 0), source.height(), QImage::Format_ARGB32_Premultiplied);
    face.fill(Qt::transparent);
    QPainter p(&face);
    // Source mode copies alpha too, so the right cap replaces the tile beneath it instead of
    // blending with it.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(QPoint(0, 0), source, QRect(0, 0, left, source.height()));
    int lastTile = left;
    for (int64_t x = left; x < int64_t(width) - right + 1 && middle > 0; x += middle) {
        p.drawImage(QPoint(int(x), 0), source, QRect(left, 0, middle, source.height()));
        lastTile = int(x);
    }
    // The right cap goes at the last tile's x. Example: width 100, left 10, middle 20 and right 10
    // give tiles at 10 to 90 and the cap at 90, ending at 100.
    p.drawImage(QPoint(lastTile, 0), source,
                QRect(source.width() - right, 0, right, source.height()));
    return face;
}

}  // namespace skinlib
