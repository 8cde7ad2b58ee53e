#pragma once
// How a push button's face is stretched from a three-part image strip (left cap, a middle tile
// repeated, right cap), and how wide the button is for its text.
#include <QImage>

namespace skinlib {

// The width a text asks for: 16 more than the text from 59 pixels on, else the smallest, 75.
int GUIButtonTargetWidth(int textWidth);
// The button's width: at least 75 and the target; with a middle tile, the two caps and the
// fewest whole tiles (at least one) that reach it.
int GUIButtonWidth(int target, int left, int middle, int right);
// The strip's face at width: the source's height, caps from the source's ends, tiles from the
// columns after the left cap; the right cap goes over the start of the last tile.
QImage BuildButtonStrip(const QImage& source, int width, int left, int middle, int right);

}  // namespace skinlib
