// A translator's string table as the build tool reads it. A table the reader takes must come
// back whole from its blocks: every block holds 16 strings, each its length and its UTF-16 text.
#include <cstdint>
#include <sstream>
#include <string>

#include "StringTableReader.h"
#include "common/FuzzCheck.h"

namespace {

uint16_t le16(const std::string& bytes, size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) |
                                 static_cast<uint8_t>(bytes[at + 1]) << 8);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    strtable::Table table;
    try {
        table = strtable::ReadTable(in);
    } catch (const strtable::TableError& e) {
        zdfuzz::require(e.line >= 1, "a refusal names a line");
        return 0;
    }
    strtable::Table back;
    for (const auto& [block, bytes] : strtable::TableBlocks(table)) {
        zdfuzz::require(block >= 1, "blocks count from 1");
        size_t at = 0;
        for (uint32_t id = (block - 1) * 16; id < block * 16; ++id) {
            zdfuzz::require(at + 2 <= bytes.size(), "a block holds 16 lengths");
            const uint16_t length = le16(bytes, at);
            at += 2;
            zdfuzz::require(at + 2 * size_t{length} <= bytes.size(), "a text fits its block");
            std::u16string text;
            for (uint16_t i = 0; i < length; ++i, at += 2) text += static_cast<char16_t>(le16(bytes, at));
            if (length != 0) back[id] = text;
        }
        zdfuzz::require(at == bytes.size(), "a block ends after its 16th string");
    }
    for (auto it = table.begin(); it != table.end();) {
        it = it->second.empty() ? table.erase(it) : std::next(it);  // an empty text is no string
    }
    zdfuzz::require(back == table, "the blocks give back every string");
    return 0;
}
