/*
 * Parses the text form of menu resources into drop-downs and their items. ParseMenuTemplate splits
 * the text on newlines, trims each line and skips blank and # lines. It hands every other line to
 * parseLine, which either starts a popup or adds an item to the last one. A single bad line
 * rejects the whole text. LoadMenuTemplate fetches the resource bytes by id and parses them as
 * this text.
 */
#include "bootutility/ui/MenuTemplate.h"

#include <charconv>

#include "os/Resources.h"

namespace bootutility::ui {

namespace {

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// The quoted text that is all of s; nothing otherwise.
std::optional<std::string> quoted(std::string_view s) {
    s = trimmed(s);
    if (s.size() < 2 || s.front() != '"' || s.back() != '"') return std::nullopt;
    s = s.substr(1, s.size() - 2);
    // There is no escape for a quote, so a quote inside the text makes the line invalid.
    if (s.find('"') != std::string_view::npos) return std::nullopt;
    return std::string(s);
}

bool parseLine(std::string_view line, MenuTemplate& menu) {
    if (line.rfind("popup", 0) == 0) {
        auto text = quoted(line.substr(5));
        if (!text) return false;
        menu.push_back({*text, {}});
        return true;
    }
    // An item line before any popup fails here, since there is no popup to add it to.
    if (line.rfind("item", 0) != 0 || menu.empty()) return false;
    std::string_view rest = trimmed(line.substr(4));
    const size_t space = rest.find_first_of(" \t");
    if (space == std::string_view::npos) return false;
    int id = -1;
    // Only the characters before the first blank are parsed. For example, `item 1235 "dummy"`
    // gives rest `1235 "dummy"`, space 4, id 1235 and text dummy. "-1" parses but fails the id < 0
    // test.
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + space, id);
    if (error != std::errc() || end != rest.data() + space || id < 0 || id > 0xFFFF) return false;
    auto text = quoted(rest.substr(space));
    if (!text) return false;
    menu.back().items.push_back({id, *text});
    return true;
}

}  // namespace

std::optional<MenuTemplate> ParseMenuTemplate(std::string_view text) {
    MenuTemplate menu;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        const std::string_view line = trimmed(text.substr(0, end));
        // The last line may lack a newline; the text then becomes empty and the loop ends.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.empty() || line.front() == '#') continue;
        if (!parseLine(line, menu)) return std::nullopt;
    }
    return menu;
}

std::optional<MenuTemplate> LoadMenuTemplate(int id) {
    // Ids of 0 or below are refused before the cast to uint32_t.
    if (id <= 0) return std::nullopt;
    const auto bytes = os::findResource(kMenuType, uint32_t(id));
    if (bytes.empty()) return std::nullopt;
    // The bytes are read as text of exactly their size; no terminating zero is needed.
    return ParseMenuTemplate(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace bootutility::ui
