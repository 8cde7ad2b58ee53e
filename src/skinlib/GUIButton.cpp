/*
 * Builds stretched button faces. Ids and cap widths are only stored, and Rebuild does the work: it
 * computes the width from the target and the caps, builds each state face and the mask strip at
 * that width, and resizes the button. SetText resets the target from the text's width.
 */
#include "skinlib/GUIButton.h"

#include <QFontMetrics>

#include "skinlib/GUIBitmap.h"
#include "skinlib/GUIButtonStrip.h"
#include "skinlib/GUIMaskRegion.h"

namespace skinlib {

CGUIButton::CGUIButton(QWidget* parent, uint32_t style) : CGUIButtonBase(parent, style) {}

int CGUIButton::LoadProperties(const toollib::CUTXMLPropertiesReader& reader) {
    if (!CGUIButtonBase::LoadProperties(reader)) return 0;
    int left = left_, middle = middle_, right = right_;
    // Bitwise | rather than || so all three keys are read even after one is found; keys that are
    // absent keep the current widths.
    const bool any = reader.GetInt("ImgLeft", left) | reader.GetInt("ImgMid", middle) |
                     reader.GetInt("ImgRight", right);
    if (any) SetImageWidths(left, middle, right);
    return 1;
}

int CGUIButton::SetBitmaps(int up, int down, int over, int def, int disabled) {
    // Reordered so ids_ is indexed by state: up 0, default 1, disabled 2, down 3, over 4.
    const int ids[5] = {up, def, disabled, down, over};  // in state order
    for (size_t i = 0; i < 5; ++i) ids_[i] = ids[i];
    Rebuild();
    return 1;
}

int CGUIButton::SetMaskBitmap(int id) {
    maskId_ = id;
    Rebuild();
    return 1;
}

int CGUIButton::SetImageWidths(int left, int middle, int right) {
    if (left == 0 && middle == 0 && right == 0) return 0;
    // Clamped into 0..65535 to fit the 16-bit fields, so a negative width becomes 0.
    const auto width = [](int v) { return uint16_t(std::clamp(v, 0, 0xFFFF)); };
    left_ = width(left);
    middle_ = width(middle);
    right_ = width(right);
    Rebuild();
    return 1;
}

void CGUIButton::SetText(const std::string& text) {
    const QFontMetrics metrics(font());
    const int oldWidth = metrics.horizontalAdvance(this->text());
    const QString shown = QString::fromStdString(text);
    const int newWidth = metrics.horizontalAdvance(shown);
    setText(shown);
    // The target is recomputed when the text width changes, and always while the new width is at
    // most 74.
    if (oldWidth != newWidth || newWidth <= 74) {
        target_ = GUIButtonTargetWidth(newWidth);
        Rebuild();
    }
    update();
}

void CGUIButton::Rebuild() {
    const int width = GUIButtonWidth(target_, left_, middle_, right_);
    // Faces are stretched only when all three widths are set; otherwise every state bitmap and the
    // mask stay empty.
    const bool strips = left_ != 0 && middle_ != 0 && right_ != 0;
    bool built = false;
    for (size_t i = 0; i < 5; ++i) {
        bitmaps_[i].reset();
        if (!strips || ids_[i] == 0) continue;
        if (auto source = LoadBitmapResource(ids_[i])) {
            bitmaps_[i] = BuildButtonStrip(*source, width, left_, middle_, right_);
            // Only the up face sets the button size, so its height comes from that source bitmap.
            if (i == kStateUp) {
                resize(bitmaps_[i]->size());
                built = true;
            }
        }
    }
    mask_.reset();
    if (strips && maskId_ != 0) {
        if (auto source = LoadBitmapResource(maskId_)) {
            mask_ = BuildButtonStrip(*source, width, left_, middle_, right_);
            const QImage& m = *mask_;
            // The mask strip's pixels define the button's window region.
            SetRegion(RegionFromMask(m.width(), m.height(),
                                     [&m](int x, int y) { return uint32_t(m.pixel(x, y)); }));
        }
    }
    // Without an up face the button still takes the computed width and keeps its current height.
    if (!built) resize(width, height());
    update();
}

}  // namespace skinlib
