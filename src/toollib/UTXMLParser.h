#pragma once
// Owns the parsed UI description and finds its elements: by the value of their ID child
// ("//*[ID="n"]", or ".//*[ID="n"]" below a parent) and by tag name ("//name", ".//name"),
// always the first match in document order.
#include <memory>
#include <string>

#include "toollib/UTXMLPropertiesReader.h"

namespace toollib {

class CUTXMLParser {
public:
    CUTXMLParser() = default;
    virtual ~CUTXMLParser() = default;
    CUTXMLParser(const CUTXMLParser&) = delete;
    CUTXMLParser& operator=(const CUTXMLParser&) = delete;

    // Makes the parser ready to load; drops any document held.
    bool Init();
    // Parses resource id of the given numeric type ("#type") from the program's resources.
    // On failure the previously loaded tree, if any, stays.
    bool ResLoad(int type, int id);
    // Drops the parsed tree (readers handed out keep theirs).
    bool Unload();

    // parent null: over the whole document. An empty parent reader finds nothing.
    CUTXMLPropertiesReader FindByID(int id, const CUTXMLPropertiesReader* parent = nullptr) const;
    CUTXMLPropertiesReader FindByName(const std::string& name,
                                      const CUTXMLPropertiesReader* parent = nullptr) const;

private:
    CUTXMLPropertiesReader Select(const std::string& path, const std::string& relativePath,
                                  const CUTXMLPropertiesReader* parent) const;

    bool initialised_ = false;
    std::shared_ptr<const pugi::xml_document> document_;  // the last successful load
};

}  // namespace toollib
