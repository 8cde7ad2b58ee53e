#pragma once
// Menu resources (type 4): a menu bar of drop-downs, each with its items, written as text:
//     popup "Language"
//         item 1235 "dummy"
// Blank lines and lines starting with # are skipped.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bootutility::ui {

constexpr const char* kMenuType = "#4";

struct MenuItemTemplate {
    int id;
    std::string text;
};

struct MenuPopupTemplate {
    std::string text;
    std::vector<MenuItemTemplate> items;
};

using MenuTemplate = std::vector<MenuPopupTemplate>;

// Nothing for text that is not such a menu (an item before any popup, a missing quote, an id
// that is not a number from 0 to 65535).
std::optional<MenuTemplate> ParseMenuTemplate(std::string_view text);
// The program's menu resource id; nothing when it is missing or malformed.
std::optional<MenuTemplate> LoadMenuTemplate(int id);

}  // namespace bootutility::ui
