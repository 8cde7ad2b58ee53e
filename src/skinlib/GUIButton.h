#pragma once
// The skinned push button whose face is stretched from three-part image strips to fit its text:
// each state bitmap and the mask are built at the button's width, and the mask shapes it.
#include <cstdint>

#include "skinlib/GUIButtonBase.h"

namespace skinlib {

class CGUIButton : public CGUIButtonBase {
public:
    explicit CGUIButton(QWidget* parent = nullptr, uint32_t style = kButtonPush);

    int LoadProperties(const toollib::CUTXMLPropertiesReader& reader) override;
    // Keeps the ids; the faces are built from them at the button's width.
    int SetBitmaps(int up, int down, int over, int def, int disabled) override;
    int SetMaskBitmap(int id) override;
    // Widths of the left cap, the middle tile and the right cap; 0 when all three are 0.
    int SetImageWidths(int left, int middle, int right);
    void SetText(const std::string& text) override;

    int GetTargetWidth() const { return target_; }
    uint16_t GetLeftWidth() const { return left_; }
    uint16_t GetMiddleWidth() const { return middle_; }
    uint16_t GetRightWidth() const { return right_; }

private:
    void Rebuild();

    uint16_t left_ = 0;
    uint16_t middle_ = 0;
    uint16_t right_ = 0;
    int target_ = 0;
};

}  // namespace skinlib
