/*
 * Drawing helpers in the classic look. Edges are made of two one-pixel rings drawn in four fixed
 * shades, and a masked bitmap is drawn by making the masked-out pixels of a copy transparent. The
 * helpers that change the pen or brush save and restore the painter, so callers keep their own
 * state.
 */
#include "skinlib/GUIDrawing.h"

#include <QPolygon>

namespace skinlib {
namespace {

const QColor kHighlight(255, 255, 255);
const QColor kLight(223, 223, 223);
// Only the shadow follows the skin's colour table; the other three shades are fixed.
const QColor kShadow = ToQColor(kSysButtonShadow);
const QColor kDarkShadow(64, 64, 64);

// One ring of an edge: top and left lines in a, bottom and right lines in b.
void ring(QPainter& p, const QRect& r, const QColor& a, const QColor& b) {
    if (r.width() <= 0 || r.height() <= 0) return;
    p.setPen(a);
    // The a lines stop one pixel short of the far corners, and the b lines take them. For a 10x10
    // rect at the origin, a draws x=0 from y=8 to y=0 and y=0 from x=0 to x=8, while b draws the
    // whole of x=9 and y=9.
    p.drawLine(r.left(), r.bottom() - 1, r.left(), r.top());
    p.drawLine(r.left(), r.top(), r.right() - 1, r.top());
    p.setPen(b);
    p.drawLine(r.right(), r.top(), r.right(), r.bottom());
    p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
}

}  // namespace

QColor ToQColor(GUIColour colour, GUIColour fallback) {
    if (colour == kNoColour) colour = fallback;
    return QColor(GUIRed(colour), GUIGreen(colour), GUIBlue(colour));
}

void DrawEdge(QPainter& p, const QRect& r, GUIEdge edge) {
    p.save();
    // The inner ring sits one pixel in on every side.
    const QRect inner = r.adjusted(1, 1, -1, -1);
    switch (edge) {
        case GUIEdge::Raised:
            ring(p, r, kLight, kDarkShadow);
            ring(p, inner, kHighlight, kShadow);
            break;
        case GUIEdge::Sunken:
            // Sunken uses the same shades as raised but pairs them the other way, so light falls
            // on the bottom and right.
            ring(p, r, kShadow, kHighlight);
            ring(p, inner, kDarkShadow, kLight);
            break;
        case GUIEdge::Etched:
            ring(p, r, kShadow, kHighlight);
            ring(p, inner, kHighlight, kShadow);
            break;
    }
    p.restore();
}

void DrawFrame(QPainter& p, const QRect& r, const QColor& colour) {
    p.save();
    p.setPen(colour);
    p.setBrush(Qt::NoBrush);
    // A one-pixel pen around a QRect covers width+1 columns, so the rect is shrunk by one to keep
    // the frame inside r.
    p.drawRect(r.adjusted(0, 0, -1, -1));
    p.restore();
}

void DrawFocusRect(QPainter& p, const QRect& r) {
    if (r.width() <= 0 || r.height() <= 0) return;
    p.save();
    p.setPen(QPen(Qt::black, 1, Qt::DotLine));
    p.setBrush(Qt::NoBrush);
    p.drawRect(r.adjusted(0, 0, -1, -1));
    p.restore();
}

void DrawCheckMark(QPainter& p, const QRect& square, bool marked, bool inactive) {
    // The classic 13-pixel box, centred in the square it is given.
    constexpr int kBox = 13;
    // In the check box's 14-pixel-wide square, the box's left edge is offset by (14-13)/2, which
    // is 0.
    const QRect box(square.left() + (square.width() - kBox) / 2,
                    square.top() + (square.height() - kBox) / 2, kBox, kBox);
    p.save();
    // The fill is inset by 2 so that the two edge rings drawn next frame it without overlap.
    p.fillRect(box.adjusted(2, 2, -2, -2), inactive ? ToQColor(kSysButtonFace) : kHighlight);
    DrawEdge(p, box, GUIEdge::Sunken);
    if (marked) {
        // Three strokes, each three pixels tall: down to the right, then up to the right.
        p.setPen(inactive ? kShadow : Qt::black);
        const int x = box.left() + 3, y = box.top() + 5;
        for (int i = 0; i < 7; ++i) {
            // The offsets for i=0..6 run 0,1,2,1,0,-1,-2, so the mark goes down for three columns
            // and then up. The last column spans y-2 to y.
            const int dy = i < 3 ? i : 4 - i;
            p.drawLine(x + i, y + dy, x + i, y + dy + 2);
        }
    }
    p.restore();
}

void DrawMasked(QPainter& p, const QPoint& origin, const QImage& bitmap, const QImage* mask) {
    if (!mask) {
        p.drawImage(origin, bitmap);
        return;
    }
    // Works on an ARGB32 copy so that alpha can be cleared; the caller's bitmap is untouched.
    QImage shown = bitmap.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < shown.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(shown.scanLine(y));
        for (int x = 0; x < shown.width(); ++x) {
            // Any mask pixel whose grey level is 128 or more counts as white. Bitmap pixels beyond
            // the mask's size are never cleared.
            if (x < mask->width() && y < mask->height() && qGray(mask->pixel(x, y)) >= 128) {
                line[x] = qRgba(0, 0, 0, 0);  // white in the mask: the background stays
            }
        }
    }
    p.drawImage(origin, shown);
}

void DrawText(QPainter& p, const QRect& r, int flags, const QString& text, const QColor& colour) {
    p.save();
    p.setPen(colour);
    p.drawText(r, flags, text);
    p.restore();
}

}  // namespace skinlib
