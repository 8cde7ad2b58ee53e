/*
 * Finds a named section in a little-endian 32- or 64-bit ELF file and returns its bytes.
 * readLayout checks the identification bytes and reads where the section headers are, readSection
 * reads one header, and nameIs compares a header's name in the section-name table. readElfSection
 * walks the headers in order and reads the first match. Every read goes through File, which knows
 * the file's size and refuses any range that does not lie wholly inside it.
 */
#include "machine/ElfSection.h"

#include <algorithm>
#include <fstream>

namespace machine {
namespace {

struct Layout {
    bool is64;
    uint64_t shoff;
    uint32_t shentsize;
    uint32_t shnum;
    uint32_t shstrndx;
};

struct Section {
    uint32_t name;
    uint32_t type;
    uint64_t offset;
    uint64_t size;
};

constexpr uint32_t kShtNobits = 8;

class File {
public:
    // The size is measured once. A failed tellg (negative) counts as an empty file, so every later
    // read fails.
    explicit File(const std::filesystem::path& path) : in_(path, std::ios::binary) {
        if (in_) {
            in_.seekg(0, std::ios::end);
            const auto end = in_.tellg();
            size_ = end < 0 ? 0 : static_cast<uint64_t>(end);
        }
    }
    uint64_t size() const { return size_; }

    // Bytes [offset, offset + n); false when they are not all inside the file.
    bool read(uint64_t offset, uint64_t n, uint8_t* out) {
        // Compared as n > size_ - offset rather than offset + n > size_, so a huge n cannot wrap
        // around.
        if (!in_ || offset > size_ || n > size_ - offset) return false;
        in_.seekg(static_cast<std::streamoff>(offset));
        in_.read(reinterpret_cast<char*>(out), static_cast<std::streamsize>(n));
        return static_cast<uint64_t>(in_.gcount()) == n;
    }

private:
    std::ifstream in_;
    uint64_t size_ = 0;
};

uint64_t le(const uint8_t* p, int bytes) {
    uint64_t v = 0;
    // Assembles little-endian: bytes 34 12 with bytes = 2 give 0x1234.
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

std::optional<Layout> readLayout(File& file) {
    uint8_t h[64] = {};
    // 52 bytes is the 32-bit header. The 64-bit header is reread at its full 64 bytes once the
    // class byte h[4] says 2.
    if (!file.read(0, 52, h)) return std::nullopt;
    if (h[0] != 0x7F || h[1] != 'E' || h[2] != 'L' || h[3] != 'F') return std::nullopt;
    if (h[5] != 1) return std::nullopt;  // big-endian files are not ours
    Layout l{};
    if (h[4] == 2) {
        if (!file.read(0, 64, h)) return std::nullopt;
        l = {true, le(h + 0x28, 8), uint32_t(le(h + 0x3A, 2)), uint32_t(le(h + 0x3C, 2)),
             uint32_t(le(h + 0x3E, 2))};
    } else if (h[4] == 1) {
        l = {false, le(h + 0x20, 4), uint32_t(le(h + 0x2E, 2)), uint32_t(le(h + 0x30, 2)),
             uint32_t(le(h + 0x32, 2))};
    } else {
        return std::nullopt;
    }
    const uint32_t minEntry = l.is64 ? 64 : 40;
    // Section headers must exist, each entry must be at least the 40 or 64 bytes readSection
    // reads, and the name-table index must point at one of them.
    if (l.shoff == 0 || l.shnum == 0 || l.shentsize < minEntry || l.shstrndx >= l.shnum) {
        return std::nullopt;
    }
    return l;
}

std::optional<Section> readSection(File& file, const Layout& l, uint32_t index) {
    uint8_t s[64] = {};
    const uint64_t at = l.shoff + uint64_t(index) * l.shentsize;
    // at < l.shoff catches a multiplication that wrapped past 64 bits.
    if (at < l.shoff || !file.read(at, l.is64 ? 64 : 40, s)) return std::nullopt;
    const uint32_t name = uint32_t(le(s, 4));
    const uint32_t type = uint32_t(le(s + 4, 4));
    if (l.is64) return Section{name, type, le(s + 24, 8), le(s + 32, 8)};
    return Section{name, type, le(s + 16, 4), le(s + 20, 4)};
}

// The section's name from the section-name table, read at most name.size() + 1 bytes.
bool nameIs(File& file, const Section& names, uint32_t offset, const std::string& name) {
    // The name and its terminating zero must both fit in the table, and the zero is checked too,
    // so looking for ".ver" does not match an entry ".version".
    if (offset >= names.size || names.size - offset < name.size() + 1) return false;
    std::vector<uint8_t> buf(name.size() + 1);
    if (!file.read(names.offset + offset, buf.size(), buf.data())) return false;
    return buf.back() == 0 && std::equal(name.begin(), name.end(), buf.begin());
}

}  // namespace

std::optional<std::vector<uint8_t>> readElfSection(const std::filesystem::path& path,
                                                   const std::string& name) {
    File file(path);
    const auto layout = readLayout(file);
    if (!layout) return std::nullopt;
    const auto names = readSection(file, *layout, layout->shstrndx);
    // A SHT_NOBITS table has no bytes in the file to read names from.
    if (!names || names->type == kShtNobits) return std::nullopt;
    for (uint32_t i = 0; i < layout->shnum; ++i) {
        const auto section = readSection(file, *layout, i);
        // One unreadable header ends the whole search rather than being skipped.
        if (!section) return std::nullopt;
        if (!nameIs(file, *names, section->name, name)) continue;
        if (section->type == kShtNobits || section->size > kMaxElfSectionSize) return std::nullopt;
        std::vector<uint8_t> data(section->size);
        if (!file.read(section->offset, section->size, data.data())) return std::nullopt;
        return data;
    }
    return std::nullopt;
}

}  // namespace machine
