/*
 * Parses the UI description from a program resource into a pugixml document held through a
 * shared_ptr, and answers XPath queries against it. ResLoad requires Init first. It builds the new
 * tree on the side and replaces document_ only when parsing succeeded and the tree has exactly one
 * root element, so a failed load keeps the earlier tree. Select searches the whole document or
 * below a parent reader. Each reader it returns shares the document, so the reader outlives Unload
 * or a later load. Exceptions from parsing or querying are caught and reported through
 * UTDebugError.
 */
#include "toollib/UTXMLParser.h"

#include <cstring>
#include <exception>

#include "os/Resources.h"
#include "toollib/UTDebug.h"

namespace toollib {
namespace {

constexpr const char* kSource = "src/toollib/UTXMLParser.cpp";

// One document element and nothing else at the top: several roots or none is not a document.
bool hasSingleRoot(const pugi::xml_document& doc) {
    int elements = 0;
    for (pugi::xml_node child : doc.children()) {
        // Only element nodes count; top-level comments, declarations and processing instructions
        // do not.
        if (child.type() == pugi::node_element) ++elements;
    }
    return elements == 1;
}

}  // namespace

bool CUTXMLParser::Init() {
    document_.reset();
    initialised_ = true;
    return true;
}

bool CUTXMLParser::ResLoad(int type, int id) {
    if (!initialised_) {
        UTDebugError(kSource, __LINE__, "CUTXMLParser::ResLoad need to init first!");
        return false;
    }
    // The numeric type is looked up as the name "#" followed by its decimal digits, for example
    // "#23".
    const auto bytes = os::findResource("#" + std::to_string(type), static_cast<uint32_t>(id));
    // A missing or empty resource fails without a message and leaves the current tree in place.
    if (bytes.empty()) return false;
    try {
        // The text ends at its first NUL, as a C string of the resource would.
        const size_t length =
            strnlen(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        auto doc = std::make_shared<pugi::xml_document>();
        const pugi::xml_parse_result result =
            doc->load_buffer(bytes.data(), length, pugi::parse_default, pugi::encoding_utf8);
        if (!result || !hasSingleRoot(*doc)) {
            UTDebugError(kSource, __LINE__, "ResLoad - XML Document FAILED to load!");
            return false;
        }
        // The new tree replaces the old one only at this point; readers holding the old tree keep
        // it alive.
        document_ = std::move(doc);
        return true;
    } catch (const std::exception&) {
        UTDebugError(kSource, __LINE__, "Com Exception\n");
        return false;
    }
}

bool CUTXMLParser::Unload() {
    if (!initialised_) return false;
    document_.reset();
    return true;
}

CUTXMLPropertiesReader CUTXMLParser::Select(const std::string& path,
                                            const std::string& relativePath,
                                            const CUTXMLPropertiesReader* parent) const {
    UTXMLNode context;
    if (parent) {
        context = parent->GetNode();
    } else if (document_) {
        context = {document_, document_->document_element()};
    }
    // There is no context when the parent reader is empty, or when no parent is given and nothing
    // is loaded.
    if (!context) return {};
    try {
        // With a parent the relative path is used, so the search stays inside the parent's subtree
        // instead of starting again from the document root.
        const std::string& query = parent ? relativePath : path;
        const pugi::xpath_node found = context.node.select_node(query.c_str());
        // found.node() is empty when nothing matched, and the reader constructor then leaves the
        // reader empty.
        return CUTXMLPropertiesReader(UTXMLNode{context.document, found.node()});
    } catch (const std::exception&) {
        UTDebugError(kSource, __LINE__, "Com Exception\n");
        return {};
    }
}

CUTXMLPropertiesReader CUTXMLParser::FindByID(int id, const CUTXMLPropertiesReader* parent) const {
    const std::string filter = "[ID=\"" + std::to_string(id) + "\"]";
    return Select("//*" + filter, ".//*" + filter, parent);
}

CUTXMLPropertiesReader CUTXMLParser::FindByName(const std::string& name,
                                                const CUTXMLPropertiesReader* parent) const {
    return Select("//" + name, ".//" + name, parent);
}

}  // namespace toollib
