#pragma once
// The process-wide UI description: one parser, created on first use, loaded once by the main
// window, and the lookups every skinned window makes. Lookups before a successful load find
// nothing and touch no document. User-interface thread only.
#include <memory>
#include <string>

#include "toollib/UTXMLParser.h"

namespace toollib {

constexpr int kUIDocumentResourceType = 23;  // RT_HTML
constexpr int kUIDocumentResourceId = 160;

class UTUIDocument {
public:
    UTUIDocument();
    ~UTUIDocument();

    CUTXMLParser* Parser() const { return parser_.get(); }
    bool loaded = false;  // the result of the last LoadUIDocument

private:
    std::unique_ptr<CUTXMLParser> parser_;
};

// Creates the parser (and runs its Init) on first call.
UTUIDocument* GetUIDocument();
// True when the parser exists.
bool IsUIDocumentAvailable();
// ResLoad of the UI description type; the result is also kept as the loaded flag.
bool LoadUIDocument(int id);
CUTXMLPropertiesReader GetElementByID(int id);
CUTXMLPropertiesReader GetChildByID(const CUTXMLPropertiesReader& parent, int id);
CUTXMLPropertiesReader GetElementByName(const std::string& name);
// Unloads and destroys the parser; runs at process exit, and tests use it to start afresh.
void ReleaseUIDocument();

}  // namespace toollib
