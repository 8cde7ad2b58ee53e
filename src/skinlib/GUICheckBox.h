#pragma once
// The skinned check box: its state bitmaps when it has them (chosen by the check state and the
// pointer), else the platform's check mark in the skin's colours; the text to the right of it.
#include "skinlib/GUIImageButton.h"

namespace skinlib {

class CGUICheckBox : public CGUIImageButton {
public:
    explicit CGUICheckBox(QWidget* parent = nullptr, uint32_t style = kButtonAutoCheckBox);

    void SetCheck(bool checked);
    bool GetCheck() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The bitmap index for the current check state, pointer and enabled state.
    int BitmapIndex() const;
};

}  // namespace skinlib
