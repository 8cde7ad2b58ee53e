/*
 * Keeps the single UTUIDocument in a function-local unique_ptr. GetUIDocument creates it and
 * ReleaseUIDocument destroys it. Every lookup goes through loadedParser, so lookups return an
 * empty reader unless the document exists, has a parser and its last LoadUIDocument succeeded.
 */
#include "toollib/UIDocument.h"

namespace toollib {
namespace {

std::unique_ptr<UTUIDocument>& holder() {
    static std::unique_ptr<UTUIDocument> instance;
    return instance;
}

// The parser, only once a document was loaded.
const CUTXMLParser* loadedParser() {
    const auto& h = holder();
    // A failed LoadUIDocument stores false in loaded. Lookups then find nothing, although the
    // parser may still hold a tree from an earlier load.
    if (!h || !h->Parser() || !h->loaded) return nullptr;
    return h->Parser();
}

}  // namespace

UTUIDocument::UTUIDocument() : parser_(std::make_unique<CUTXMLParser>()) {
    parser_->Init();
}

UTUIDocument::~UTUIDocument() {
    if (parser_) parser_->Unload();
}

UTUIDocument* GetUIDocument() {
    auto& h = holder();
    // Creating the document runs the parser's Init, which ResLoad requires.
    if (!h) h = std::make_unique<UTUIDocument>();
    return h.get();
}

bool IsUIDocumentAvailable() {
    return holder() && holder()->Parser();
}

bool LoadUIDocument(int id) {
    if (!IsUIDocumentAvailable()) return false;
    // LoadUIDocument never creates the document itself, so without an earlier GetUIDocument it
    // fails.
    holder()->loaded = holder()->Parser()->ResLoad(kUIDocumentResourceType, id);
    return holder()->loaded;
}

CUTXMLPropertiesReader GetElementByID(int id) {
    const CUTXMLParser* parser = loadedParser();
    return parser ? parser->FindByID(id) : CUTXMLPropertiesReader{};
}

CUTXMLPropertiesReader GetChildByID(const CUTXMLPropertiesReader& parent, int id) {
    const CUTXMLParser* parser = loadedParser();
    return parser ? parser->FindByID(id, &parent) : CUTXMLPropertiesReader{};
}

CUTXMLPropertiesReader GetElementByName(const std::string& name) {
    const CUTXMLParser* parser = loadedParser();
    return parser ? parser->FindByName(name) : CUTXMLPropertiesReader{};
}

void ReleaseUIDocument() {
    holder().reset();
}

}  // namespace toollib
