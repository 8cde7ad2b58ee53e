/*
 * Reads a translator's string table line by line into UTF-16 texts keyed by id, then packs them
 * into blocks of sixteen. ReadTable skips blank and # lines and hands every other line to
 * parseLine, which reads the decimal id, unquotes the text, converts it from UTF-8 and rejects
 * duplicates. Any failure raises the local Error, which ReadTable turns into a TableError with the
 * line number. TableBlocks then writes each block that holds at least one id, all sixteen slots
 * included.
 */
#include "StringTableReader.h"

#include <set>
#include <vector>

namespace strtable {
namespace {

struct Error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The text between the quotes, escapes resolved.
std::string unquote(const std::string& s, size_t& i) {
    // On entry i is at the opening quote; on return it is just past the closing one, so the caller
    // can check what trails.
    if (i >= s.size() || s[i] != '"') throw Error("the text must start with a double quote");
    std::string out;
    for (++i; i < s.size(); ++i) {
        char c = s[i];
        if (c == '"') {
            ++i;
            return out;
        }
        if (c == '\\') {
            // A backslash as the last character leaves the loop and ends in the no-closing-quote
            // error.
            if (++i == s.size()) break;
            switch (s[i]) {
                case 'n': c = '\n'; break;
                case 't': c = '\t'; break;
                case '\\': c = '\\'; break;
                case '"': c = '"'; break;
                default: throw Error(std::string("unknown escape \\") + s[i]);
            }
        }
        out += c;
    }
    throw Error("the text has no closing double quote");
}

std::u16string toUtf16(const std::string& s) {
    std::u16string out;
    for (size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        // Continuation bytes from the lead byte's high bits: 110xxxxx gives 1, 1110xxxx gives 2,
        // 11110xxx gives 3; a stray continuation byte or 0xF8 and above gives -1.
        const int extra = b < 0x80          ? 0
                          : (b >> 5) == 6   ? 1
                          : (b >> 4) == 14  ? 2
                          : (b >> 3) == 30  ? 3
                                            : -1;
        if (extra < 0) throw Error("the text is not valid UTF-8");
        uint32_t cp = extra == 0 ? b : b & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k) {
            if (i + size_t(k) >= s.size()) throw Error("the text is not valid UTF-8");
            const auto c = static_cast<unsigned char>(s[i + size_t(k)]);
            if ((c & 0xC0) != 0x80) throw Error("the text is not valid UTF-8");
            cp = cp << 6 | (c & 0x3F);
        }
        // Smallest code point for each length, so overlong forms fail: C0 80 decodes to 0 with one
        // extra byte, below 0x80.
        static const uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
        if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            throw Error("the text is not valid UTF-8");
        }
        // Above the BMP a surrogate pair: for U+1F600, 0x1F600 - 0x10000 = 0xF600, giving 0xD83D
        // and 0xDE00.
        if (cp >= 0x10000) {
            out += char16_t(0xD800 + ((cp - 0x10000) >> 10));
            out += char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            out += char16_t(cp);
        }
        i += size_t(extra) + 1;
    }
    return out;
}

bool blankOrComment(const std::string& line) {
    const size_t first = line.find_first_not_of(" \t\r");
    return first == std::string::npos || line[first] == '#';
}

void parseLine(const std::string& line, std::map<uint32_t, std::u16string>& table) {
    size_t i = line.find_first_not_of(" \t");
    uint32_t id = 0;
    const size_t start = i;
    while (i < line.size() && line[i] >= '0' && line[i] <= '9') {
        id = id * 10 + uint32_t(line[i++] - '0');
        // Checked after each digit, so the running value stays far inside 32 bits however many
        // digits follow.
        if (id > 0xFFFF) throw Error("the id is above 65535");
    }
    if (i == start) throw Error("a line must start with a string id");
    if (i == line.size() || (line[i] != ' ' && line[i] != '\t')) {
        throw Error("the id must be followed by blanks and the quoted text");
    }
    i = line.find_first_not_of(" \t", i);
    if (i == std::string::npos) throw Error("the text is missing");
    const std::u16string text = toUtf16(unquote(line, i));
    // Only blanks or a trailing carriage return may follow the closing quote.
    if (line.find_first_not_of(" \t\r", i) != std::string::npos) {
        throw Error("unexpected characters after the closing double quote");
    }
    // The block format stores each length in 16 bits.
    if (text.size() > 0xFFFF) throw Error("the text is too long");
    if (!table.emplace(id, text).second) {
        throw Error("string " + std::to_string(id) + " appears twice");
    }
}

void put16(std::string& out, uint16_t v) {
    // Little-endian: low byte first.
    out += char(v & 0xFF);
    out += char(v >> 8);
}

}  // namespace

Table ReadTable(std::istream& in) {
    Table table;
    std::string line;
    int number = 0;
    try {
        while (std::getline(in, line)) {
            ++number;
            // Editors that save UTF-8 with a byte-order mark put it before the first line.
            if (number == 1 && line.starts_with("\xEF\xBB\xBF")) line.erase(0, 3);
            if (!blankOrComment(line)) parseLine(line, table);
        }
    } catch (const Error& e) {
        // The number is that of the line being parsed when the error arose.
        throw TableError(number, e.what());
    }
    return table;
}

std::map<uint32_t, std::string> TableBlocks(const Table& table) {
    std::set<uint32_t> numbers;
    // id / 16 + 1 numbers the block: id 100 lands in block 7, which spans 96 to 111.
    for (const auto& entry : table) numbers.insert(entry.first / 16 + 1);
    std::map<uint32_t, std::string> blocks;
    for (const uint32_t block : numbers) {
        std::string& bytes = blocks[block];
        // All sixteen slots are written, an absent id as a bare zero length, so a block is at
        // least 32 bytes.
        for (uint32_t id = (block - 1) * 16; id < block * 16; ++id) {
            const auto it = table.find(id);
            const std::u16string text = it == table.end() ? u"" : it->second;
            put16(bytes, uint16_t(text.size()));
            for (char16_t c : text) put16(bytes, uint16_t(c));
        }
    }
    return blocks;
}

}  // namespace strtable
