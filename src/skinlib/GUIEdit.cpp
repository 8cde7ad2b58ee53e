/*
 * A one-line text field whose palette is rebuilt after every colour or read-only change. Two flags
 * record whether each colour was set through a setter, and that decides whether a read-only field
 * shows the skin's colours or the platform's read-only ones.
 */
#include "skinlib/GUIEdit.h"

#include "skinlib/GUIDrawing.h"

namespace skinlib {

CGUIEdit::CGUIEdit(QWidget* parent) : QLineEdit(parent), CGUIProperties(kEditColours) {
    ApplyColours();
}

GUIColour CGUIEdit::SetBackColor(GUIColour colour) {
    const GUIColour previous = CGUIProperties::SetBackColor(colour);
    // kNoColour counts as not given, so a read-only field then falls back to the face colour.
    backGiven_ = colour != kNoColour;
    ApplyColours();
    return previous;
}

GUIColour CGUIEdit::SetTextColor(GUIColour colour) {
    const GUIColour previous = CGUIProperties::SetTextColor(colour);
    textGiven_ = colour != kNoColour;
    ApplyColours();
    return previous;
}

void CGUIEdit::SetReadOnly(bool readOnly) {
    setReadOnly(readOnly);
    // The palette choice depends on the read-only state, so it must be rebuilt here as well.
    ApplyColours();
}

// The field's background brush follows the back colour whenever it is set.
void CGUIEdit::ApplyColours() {
    QPalette p = palette();
    const bool plain = isReadOnly();
    // An editable field always uses backColour_, or window white when that is kNoColour. A
    // read-only field with no back colour set gets the button face. The constructor's class
    // defaults do not set the flags.
    p.setColor(QPalette::Base, backGiven_ || !plain ? ToQColor(backColour_, kSysWindow)
                                                    : ToQColor(kSysButtonFace));
    p.setColor(QPalette::Text, textGiven_ || !plain ? ToQColor(textColour_, kSysButtonText)
                                                    : ToQColor(kSysWindowText));
    setPalette(p);
}

void CGUIEdit::SetText(const std::string& text) {
    setText(QString::fromStdString(text));
}

std::string CGUIEdit::GetText() const {
    return text().toStdString();
}

}  // namespace skinlib
