/*
 * Returns the current language's string for an id as a value.
 */
#include "bootutility/ui/UiText.h"

#include "toollib/LangString.h"

namespace bootutility::ui {

std::string LoadText(int id) {
    std::string text;
    toollib::LoadLangString(text, id);
    return text;
}

}  // namespace bootutility::ui
