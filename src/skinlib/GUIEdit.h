#pragma once
// The skinned edit: a one-line text field in the skin's text and background colours.
#include <QLineEdit>
#include <string>

#include "skinlib/GUIProperties.h"

namespace skinlib {

class CGUIEdit : public QLineEdit, public CGUIProperties {
public:
    explicit CGUIEdit(QWidget* parent = nullptr);

    GUIColour SetBackColor(GUIColour colour) override;
    GUIColour SetTextColor(GUIColour colour) override;

    // A read-only edit wears the skin's colours where the skin gives them; where it gives none,
    // it is drawn as the platform draws one: the dialog's face colour, the window text colour.
    void SetReadOnly(bool readOnly);

    void SetText(const std::string& text);
    std::string GetText() const;

private:
    void ApplyColours();

    // Whether the colours were set (by the skin), rather than the class defaults.
    bool backGiven_ = false;
    bool textGiven_ = false;
};

}  // namespace skinlib
