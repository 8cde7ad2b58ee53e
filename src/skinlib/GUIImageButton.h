#pragma once
// A button that is its bitmaps: the five state bitmaps are drawn as they are, without text or
// focus rectangle, and the button takes the up bitmap's size.
#include "skinlib/GUIButtonBase.h"

namespace skinlib {

class CGUIImageButton : public CGUIButtonBase {
public:
    explicit CGUIImageButton(QWidget* parent = nullptr, uint32_t style = kButtonPush);

    // All five ids must be non-zero (else 0 and nothing changes). A bitmap that cannot be
    // loaded keeps the one its state had.
    int SetBitmaps(int up, int down, int over, int def, int disabled) override;
};

}  // namespace skinlib
