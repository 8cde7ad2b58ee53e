/*
 * buildElf lays out a file as the header, the section data back to back, the name table, padding
 * to 8 bytes and then the section header table. putLE writes each little-endian field and grows
 * the string when needed. The returned layout carries the bytes together with where the section
 * headers start and how long each one is, so a test can find a header and damage it.
 */
#pragma once
// Small ELF files made in the test: a header, the named sections and their section headers,
// so that the section reader can be fed good and damaged files alike.
#include <cstdint>
#include <string>
#include <vector>

struct ElfSectionSpec {
    std::string name;
    std::string data;
    uint32_t type = 1;  // PROGBITS; 8 is NOBITS
};

// shoff and shentsize repeat what the file's header says, so a test can reach a section header
// without parsing the file.
struct ElfLayout {
    std::string bytes;
    uint64_t shoff = 0;
    uint32_t shentsize = 0;
};

inline void putLE(std::string& s, size_t at, uint64_t v, int n) {
    if (s.size() < at + size_t(n)) s.resize(at + size_t(n), '\0');
    for (int i = 0; i < n; ++i) s[at + size_t(i)] = char((v >> (8 * i)) & 0xFF);
}

// Sections are numbered from 1 in the order given, then ".shstrtab".
inline ElfLayout buildElf(const std::vector<ElfSectionSpec>& sections, bool is64 = true) {
    // Names start at offset 1, because byte 0 is the empty name used by the null section at index
    // 0.
    std::string names(1, '\0');
    std::vector<uint32_t> nameOffsets;
    for (const auto& s : sections) {
        nameOffsets.push_back(uint32_t(names.size()));
        names += s.name + '\0';
    }
    const uint32_t shstrName = uint32_t(names.size());
    names += std::string(".shstrtab") + '\0';

    const size_t header = is64 ? 64 : 52;
    std::string out(header, '\0');
    std::vector<uint64_t> offsets;
    for (const auto& s : sections) {
        offsets.push_back(out.size());
        out += s.data;
    }
    const uint64_t namesAt = out.size();
    out += names;
    while (out.size() % 8) out += '\0';

    ElfLayout l;
    l.shoff = out.size();
    l.shentsize = is64 ? 64 : 40;
    // There are two entries more than the sections given: the null section at index 0 and
    // .shstrtab last; e.g. two sections give count 4, with .shstrtab at index 3.
    const uint32_t count = uint32_t(sections.size()) + 2;
    out.resize(out.size() + size_t(count) * l.shentsize, '\0');
    auto entry = [&](uint32_t index, uint32_t name, uint32_t type, uint64_t offset, uint64_t size) {
        const size_t at = size_t(l.shoff) + size_t(index) * l.shentsize;
        putLE(out, at, name, 4);
        putLE(out, at + 4, type, 4);
        // Only the name, type, offset and size are filled in; flags, address, link and the other
        // fields stay zero.
        putLE(out, at + (is64 ? 24 : 16), offset, is64 ? 8 : 4);
        putLE(out, at + (is64 ? 32 : 20), size, is64 ? 8 : 4);
    };
    for (uint32_t i = 0; i < sections.size(); ++i) {
        entry(i + 1, nameOffsets[i], sections[i].type, offsets[i], sections[i].data.size());
    }
    entry(count - 1, shstrName, 3, namesAt, names.size());

    out[0] = 0x7F;
    out[1] = 'E';
    out[2] = 'L';
    out[3] = 'F';
    out[4] = is64 ? 2 : 1;
    out[5] = 1;  // little-endian
    // Byte 6 is the ELF version. The file type, machine and program header fields stay zero.
    out[6] = 1;
    if (is64) {
        // These are e_shoff, e_shentsize, e_shnum and e_shstrndx, whose offsets differ between
        // 64-bit and 32-bit headers; e_shstrndx names the last entry, .shstrtab.
        putLE(out, 0x28, l.shoff, 8);
        putLE(out, 0x3A, l.shentsize, 2);
        putLE(out, 0x3C, count, 2);
        putLE(out, 0x3E, count - 1, 2);
    } else {
        putLE(out, 0x20, l.shoff, 4);
        putLE(out, 0x2E, l.shentsize, 2);
        putLE(out, 0x30, count, 2);
        putLE(out, 0x32, count - 1, 2);
    }
    l.bytes = out;
    return l;
}
