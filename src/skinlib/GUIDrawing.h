#pragma once
// The drawing primitives the skinned controls build on, in the classic look: three-dimensional
// edges, the dotted focus rectangle, the check-box mark, bitmaps drawn through a mask, and text
// with the platform's format flags.
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QString>

#include "skinlib/GUIColours.h"

namespace skinlib {

// A colour of the skin; "no colour" (a malformed description value) gives fallback.
QColor ToQColor(GUIColour colour, GUIColour fallback = kSysButtonFace);

// Edge kinds of a button face: raised (at rest), sunken (pressed), etched (a pressed flat button).
enum class GUIEdge { Raised, Sunken, Etched };
void DrawEdge(QPainter& p, const QRect& r, GUIEdge edge);
// A one-pixel frame just inside r.
void DrawFrame(QPainter& p, const QRect& r, const QColor& colour);
void DrawFocusRect(QPainter& p, const QRect& r);
// The check-box mark centred in square: a sunken white box (grey when inactive), with the
// check when marked.
void DrawCheckMark(QPainter& p, const QRect& square, bool marked, bool inactive);

// The bitmap at origin, showing only where the mask is black (pixels outside the mask show);
// without a mask the whole bitmap.
void DrawMasked(QPainter& p, const QPoint& origin, const QImage& bitmap, const QImage* mask);

// Text drawn in r with Qt alignment and text flags, in colour.
void DrawText(QPainter& p, const QRect& r, int flags, const QString& text, const QColor& colour);

}  // namespace skinlib
