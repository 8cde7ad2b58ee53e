#include "skinlib/GUIEdit.h"

#include "skinlib/GUIDrawing.h"

namespace skinlib {

CGUIEdit::CGUIEdit(QWidget* parent) : QLineEdit(parent), CGUIProperties(kEditColours) {
    ApplyColours();
}

GUIColour CGUIEdit::SetBackColor(GUIColour colour) {
    const GUIColour previous = CGUIProperties::SetBackColor(colour);
    ApplyColours();
    return previous;
}

GUIColour CGUIEdit::SetTextColor(GUIColour colour) {
    const GUIColour previous = CGUIProperties::SetTextColor(colour);
    ApplyColours();
    return previous;
}

void CGUIEdit::SetReadOnly(bool readOnly) {
    setReadOnly(readOnly);
    ApplyColours();
}

// The field's background brush follows the back colour whenever it is set.
void CGUIEdit::ApplyColours() {
    QPalette p = palette();
    if (isReadOnly()) {
        p.setColor(QPalette::Base, ToQColor(kSysButtonFace));
        p.setColor(QPalette::Text, ToQColor(kSysWindowText));
    } else {
        p.setColor(QPalette::Base, ToQColor(backColour_, kSysWindow));
        p.setColor(QPalette::Text, ToQColor(textColour_, kSysButtonText));
    }
    setPalette(p);
}

void CGUIEdit::SetText(const std::string& text) {
    setText(QString::fromStdString(text));
}

std::string CGUIEdit::GetText() const {
    return text().toStdString();
}

}  // namespace skinlib
