#pragma once
// A translator's string table (see 1033.txt) read into texts by id, and the string-table blocks
// the program looks them up in. Block b holds the strings 16 * (b - 1) to 16 * b - 1, each as a
// 16-bit length (UTF-16 units) followed by its UTF-16LE text; a missing string has length 0.
#include <cstdint>
#include <istream>
#include <map>
#include <stdexcept>
#include <string>

namespace strtable {

// What the reader does not understand, and on which line (1-based).
struct TableError : std::runtime_error {
    TableError(int line, const std::string& reason) : std::runtime_error(reason), line(line) {}
    int line;
};

using Table = std::map<uint32_t, std::u16string>;

// Every string of the table; throws TableError at the first line it does not understand.
Table ReadTable(std::istream& in);

// The bytes of every block that holds a string, by block number.
std::map<uint32_t, std::string> TableBlocks(const Table& table);

}  // namespace strtable
