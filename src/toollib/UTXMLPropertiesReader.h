#pragma once
// Typed read access to the key elements below one element of the UI description. A key is the
// first child element of that name; its value is the element's text content with surrounding
// white space removed, and an empty value counts as absent. Every getter returns 1 when the key
// was found and the output written, 0 otherwise (the output then stays untouched). An empty
// reader is valid and finds nothing.
#include <cstdint>
#include <optional>
#include <string>

#include "toollib/UTXMLNode.h"

namespace toollib {

class CUTXMLPropertiesReader {
public:
    CUTXMLPropertiesReader() = default;
    explicit CUTXMLPropertiesReader(UTXMLNode node);

    bool IsValid() const { return node_.has_value(); }
    void CopyFrom(const CUTXMLPropertiesReader& other) { node_ = other.node_; }
    void Assign(UTXMLNode node);
    void Release() { node_.reset(); }
    // The element (empty when the reader is empty).
    UTXMLNode GetNode() const;

    int GetString(const std::string& key, std::string& out) const;
    int GetBool(const std::string& key, int& out) const;
    int GetInt(const std::string& key, int& out) const;
    int GetLong(const std::string& key, long& out) const;
    // A malformed colour still counts as found and gives 0xFFFFFFFF.
    int GetRGB(const std::string& key, uint32_t& out) const;

private:
    std::optional<std::string> ReadKey(const std::string& key) const;

    std::optional<UTXMLNode> node_;
};

}  // namespace toollib
