/*
 * Replaces the button's five state bitmaps with loaded resources. It then turns off text and focus
 * drawing and sizes the button and its stored rect to the up bitmap.
 */
#include "skinlib/GUIImageButton.h"

#include "skinlib/GUIBitmap.h"

namespace skinlib {

CGUIImageButton::CGUIImageButton(QWidget* parent, uint32_t style) : CGUIButtonBase(parent, style) {}

int CGUIImageButton::SetBitmaps(int up, int down, int over, int def, int disabled) {
    if (up == 0 || down == 0 || over == 0 || def == 0 || disabled == 0) return 0;
    // The parameters come as up, down, over, default, disabled, but the slots are ordered up,
    // default, disabled, down, over.
    const int ids[5] = {up, def, disabled, down, over};  // in state order
    for (size_t i = 0; i < 5; ++i) {
        if (auto image = LoadBitmapResource(ids[i])) {
            bitmaps_[i] = std::move(image);
            ids_[i] = ids[i];
        }
    }
    drawText_ = false;
    drawFocus_ = false;
    // The up bitmap in place after loading, whether new or earlier, sets both the widget size and
    // the stored rect.
    if (const QImage* image = Bitmap(kStateUp)) {
        resize(image->size());
        StoreRect({0, 0, image->width(), image->height()}, false);
    }
    update();
    return 1;
}

}  // namespace skinlib
