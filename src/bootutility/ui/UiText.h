#pragma once
// A string-table text in the current language, looked up when it is shown.
#include <string>

namespace bootutility::ui {

// Empty when the current language has no such string.
std::string LoadText(int id);

}  // namespace bootutility::ui
