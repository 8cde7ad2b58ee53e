/*
 * Wraps an optional UTXMLNode and reads key values from it. ReadKey evaluates the key as an XPath
 * expression relative to the element, takes an attribute's value or a node's concatenated text,
 * trims XML white space, and treats an empty result as absent. The typed getters convert through
 * UTValue and write their output only when ReadKey found a value. An empty node given to the
 * constructor or to Assign leaves the reader empty rather than holding a null element, so IsValid
 * tells whether an element is held.
 */
#include "toollib/UTXMLPropertiesReader.h"

#include <exception>

#include "toollib/UTDebug.h"
#include "toollib/UTValue.h"

namespace toollib {
namespace {

constexpr const char* kSource = "src/toollib/UTXMLPropertiesReader.cpp";

bool isXmlSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The text content of node and its descendants, in document order (iterative: a deeply nested
// document must not exhaust the stack).
void appendText(pugi::xml_node root, std::string& out) {
    pugi::xml_node n = root.first_child();
    while (n) {
        if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata) out += n.value();
        // Only elements are descended into, and only when they have children.
        if (n.type() == pugi::node_element && n.first_child()) {
            n = n.first_child();
            continue;
        }
        while (n != root && !n.next_sibling()) n = n.parent();
        // The climb above stops at root, so after root's last descendant the walk ends instead of
        // moving on to root's siblings. For <a>x<b>y</b>z</a> the result is "xyz".
        if (n == root) break;
        n = n.next_sibling();
    }
}

std::string trimmed(const std::string& s) {
    size_t b = 0;
    size_t e = s.size();
    while (b < e && isXmlSpace(s[b])) ++b;
    while (e > b && isXmlSpace(s[e - 1])) --e;
    return s.substr(b, e - b);
}

}  // namespace

CUTXMLPropertiesReader::CUTXMLPropertiesReader(UTXMLNode node) {
    Assign(std::move(node));
}

void CUTXMLPropertiesReader::Assign(UTXMLNode node) {
    // UTXMLNode's bool needs both a document and a node, so a node detached from its document is
    // refused too.
    if (node) {
        node_ = std::move(node);
    } else {
        node_.reset();
    }
}

UTXMLNode CUTXMLPropertiesReader::GetNode() const {
    return node_ ? *node_ : UTXMLNode{};
}

std::optional<std::string> CUTXMLPropertiesReader::ReadKey(const std::string& key) const {
    if (!node_) return std::nullopt;
    try {
        // A plain name as key selects the first child element of that name; a key such as "@ID"
        // selects an attribute.
        const pugi::xpath_node found = node_->node.select_node(key.c_str());
        std::string text;
        if (found.attribute()) {
            text = found.attribute().value();
        } else if (found.node()) {
            appendText(found.node(), text);
        }
        // Only space, tab, CR and LF are trimmed, so a value made only of those reads as absent.
        text = trimmed(text);
        if (text.empty()) return std::nullopt;
        return text;
    } catch (const std::exception&) {
        UTDebugError(kSource, __LINE__, "Com Exception\n");
        return std::nullopt;
    }
}

int CUTXMLPropertiesReader::GetString(const std::string& key, std::string& out) const {
    auto v = ReadKey(key);
    if (!v) return 0;
    out = std::move(*v);
    return 1;
}

int CUTXMLPropertiesReader::GetBool(const std::string& key, int& out) const {
    const auto v = ReadKey(key);
    if (!v) return 0;
    // "0" and "01" give 0; any other text that was found, such as "yes", gives 1.
    out = UTParseBool(*v) ? 1 : 0;
    return 1;
}

int CUTXMLPropertiesReader::GetInt(const std::string& key, int& out) const {
    const auto v = ReadKey(key);
    if (!v) return 0;
    out = UTParseInt(*v);
    return 1;
}

int CUTXMLPropertiesReader::GetLong(const std::string& key, long& out) const {
    const auto v = ReadKey(key);
    if (!v) return 0;
    out = UTParseLong(*v);
    return 1;
}

int CUTXMLPropertiesReader::GetRGB(const std::string& key, uint32_t& out) const {
    const auto v = ReadKey(key);
    if (!v) return 0;
    out = UTParseRGB(*v);
    return 1;
}

}  // namespace toollib
