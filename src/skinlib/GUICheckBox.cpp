/*
 * Paints a skinned check box in two ways. When the skin gives a bitmap for the current state, that
 * bitmap is drawn through the mask. Otherwise the box fills its background (unless transparent)
 * and draws a check mark in a square at its left edge. The text then follows 19 pixels in, with a
 * focus rectangle around it when the box has focus.
 */
#include "skinlib/GUICheckBox.h"

#include <QFontMetrics>
#include <QPainter>

#include "skinlib/GUIDrawing.h"

namespace skinlib {

CGUICheckBox::CGUICheckBox(QWidget* parent, uint32_t style) : CGUIImageButton(parent, style) {
    setCheckable(true);
    setAutoDefault(false);
    textFlags_ = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
    drawFocus_ = true;
    shadowText_ = false;
}

void CGUICheckBox::SetCheck(bool checked) {
    setChecked(checked);
    update();
}

bool CGUICheckBox::GetCheck() const {
    return isChecked();
}

int CGUICheckBox::BitmapIndex() const {
    if (!isEnabled()) return kStateDisabled;
    // A checked box reuses the Default and Down bitmap slots: under the pointer it shows
    // kStateDefault, otherwise kStateDown. An unchecked box shows Over or Up, and a disabled box
    // shows Disabled whatever its check state.
    if (isChecked()) return state_ == kStateOver ? kStateDefault : kStateDown;
    return state_ == kStateOver ? kStateOver : kStateUp;
}

void CGUICheckBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect d = rect();
    const QImage* bitmap = Bitmap(BitmapIndex());
    if (bitmap) {
        DrawMasked(p, d.topLeft(), *bitmap, Mask());
    } else {
        if (!transparent_) p.fillRect(d, ToQColor(backColour_));
        // The square spans x from left+1 to left+14, which is 14 pixels, and is inset one pixel
        // top and bottom; DrawCheckMark centres its 13-pixel box inside it.
        const QRect square(QPoint(d.left() + 1, d.top() + 1), QPoint(d.left() + 14, d.bottom() - 1));
        DrawCheckMark(p, square, isChecked(), !isEnabled());
    }
    p.setFont(font());
    const int extent = QFontMetrics(font()).horizontalAdvance(text());
    // The text box is just the text's advance plus 3 pixels wide. The focus rectangle below widens
    // it by 3 on each side, so it hugs the text rather than the whole control.
    const QRect textRect(d.left() + 19, d.top(), extent + 3, d.height());
    if (drawText_) DrawButtonText(p, textRect, false);
    if (hasFocus() && drawFocus_) DrawFocusRect(p, textRect.adjusted(-3, 0, 3, 0));
}

}  // namespace skinlib
