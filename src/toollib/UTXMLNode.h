#pragma once
// One element of a parsed UI description, with a share of the tree it belongs to: a reader
// keeps its element alive even after the parser loaded another document.
#include <memory>

#include <pugixml.hpp>

namespace toollib {

struct UTXMLNode {
    std::shared_ptr<const pugi::xml_document> document;
    pugi::xml_node node;

    explicit operator bool() const { return document && node; }
};

}  // namespace toollib
