// Build tool: turns a translator's string table (see 1033.txt) into the string-table blocks the
// program looks strings up in (StringTableReader.h).
//
//   zd_strtable <table.txt> <language id> <output folder>
// writes <output folder>/<language>-<block>.bin for every block that holds a string, and fails
// with "file:line: reason" on anything it does not understand.
#include <cstdio>
#include <fstream>
#include <string>

#include "StringTableReader.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <table.txt> <language id> <output folder>\n", argv[0]);
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::fprintf(stderr, "%s: cannot be read\n", argv[1]);
        return 1;
    }
    try {
        for (const auto& [block, bytes] : strtable::TableBlocks(strtable::ReadTable(in))) {
            const std::string path =
                std::string(argv[3]) + "/" + argv[2] + "-" + std::to_string(block) + ".bin";
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out.write(bytes.data(), std::streamsize(bytes.size()));
            if (!out) {
                std::fprintf(stderr, "%s:0: cannot write %s\n", argv[1], path.c_str());
                return 1;
            }
        }
    } catch (const strtable::TableError& e) {
        std::fprintf(stderr, "%s:%d: %s\n", argv[1], e.line, e.what());
        return 1;
    }
    return 0;
}
