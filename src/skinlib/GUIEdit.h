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

    // A read-only edit is drawn as the platform draws one: in the dialog's face colour with the
    // window text colour, not in the skin's edit colours, which only editable fields ask for.
    void SetReadOnly(bool readOnly);

    void SetText(const std::string& text);
    std::string GetText() const;

private:
    void ApplyColours();
};

}  // namespace skinlib
