#include "bootutility/ui/UiText.h"

#include "skinlib/LangString.h"

namespace bootutility::ui {

std::string LoadText(int id) {
    std::string text;
    skinlib::LoadLangString(text, id);
    return text;
}

}  // namespace bootutility::ui
