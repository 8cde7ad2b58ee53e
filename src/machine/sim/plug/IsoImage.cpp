/*
 * Builds and reads a minimal ISO 9660 image with a fixed layout. The volume descriptor is at block
 * 16 and the terminator at 17. The little- and big-endian path tables are at 18 and 19, the
 * single-block root directory is at 20, and each file's data follows from block 21 on, in the
 * order given. buildIsoImage lays this out in memory and writeIsoImage copies it to sector 0 of a
 * key. readIsoFile walks the same structures back through KeyStorage: it finds the root from the
 * volume descriptor's root record and looks for a plain file in it. Numbers stored twice are
 * written little-endian then big-endian, and the reader uses only the little-endian half.
 */
#include "machine/sim/plug/IsoImage.h"

#include <algorithm>
#include <cstring>
#include <span>

namespace machine::sim {

namespace {

constexpr size_t kBlock = 2048;
constexpr uint32_t kPvdBlock = 16;
constexpr uint32_t kTerminatorBlock = 17;
constexpr uint32_t kPathTableL = 18;
constexpr uint32_t kPathTableM = 19;
constexpr uint32_t kRootBlock = 20;
constexpr uint32_t kFirstDataBlock = 21;
constexpr size_t kRootRecordOffset = 156;

void both16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}

void both32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        p[i] = static_cast<uint8_t>(v >> (8 * i));
        p[7 - i] = static_cast<uint8_t>(v >> (8 * i));
    }
}

uint32_t le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t{p[3]} << 24; }

void padded(uint8_t* p, const std::string& text, size_t width) {
    std::memset(p, ' ', width);
    std::memcpy(p, text.data(), std::min(text.size(), width));
}

// One directory record; returns its length.
size_t directoryRecord(uint8_t* p, uint32_t extent, uint32_t size, bool directory,
                       const std::string& name) {
    const size_t nameLength = name.empty() ? 1 : name.size();
    // The length is padded to an even number. "SERIAL;1" (8 bytes) gives 33 + 8 + 1 = 42, and the
    // root's one-byte name gives 34.
    const size_t length = 33 + nameLength + (nameLength % 2 == 0 ? 1 : 0);
    std::memset(p, 0, length);
    p[0] = static_cast<uint8_t>(length);
    both32(p + 2, extent);
    both32(p + 10, size);
    p[18] = 108;  // 2008, January the first
    p[19] = 1;
    p[20] = 1;
    p[25] = directory ? 0x02 : 0x00;
    both16(p + 28, 1);
    p[32] = static_cast<uint8_t>(nameLength);
    if (!name.empty()) std::memcpy(p + 33, name.data(), name.size());
    return length;
}

uint32_t blocksFor(size_t bytes) { return static_cast<uint32_t>((bytes + kBlock - 1) / kBlock); }

std::string upper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return text;
}

// The directory name without its version (";1") and a trailing dot.
std::string plainName(const uint8_t* name, size_t length) {
    std::string text(reinterpret_cast<const char*>(name), length);
    if (const size_t semicolon = text.find(';'); semicolon != std::string::npos) text.resize(semicolon);
    if (!text.empty() && text.back() == '.') text.pop_back();
    return upper(text);
}

bool readBlocks(KeyStorage& storage, uint64_t sectorCount, uint32_t block, uint32_t count,
                std::vector<uint8_t>& out) {
    // A 2048-byte block is four 512-byte sectors. The check keeps the whole run inside the medium
    // and is computed in 64 bits.
    const uint64_t first = uint64_t{block} * 4;
    if (count == 0 || first + uint64_t{count} * 4 > sectorCount) return false;
    out.assign(size_t{count} * kBlock, 0);
    return storage.read(first, out);
}

}  // namespace

std::vector<uint8_t> buildIsoImage(const std::string& label, const std::vector<IsoFile>& files) {
    uint32_t next = kFirstDataBlock;
    std::vector<uint32_t> extents;
    for (const IsoFile& f : files) {
        extents.push_back(next);
        // An empty file still gets a block of its own, so extents stay distinct. Files of 0 and
        // 3000 bytes get block 21 and blocks 22 to 23, giving an image of 24 blocks.
        next += std::max<uint32_t>(1, blocksFor(f.data.size()));
    }
    std::vector<uint8_t> image(size_t{next} * kBlock, 0);

    uint8_t* pvd = &image[kPvdBlock * kBlock];
    pvd[0] = 1;
    std::memcpy(pvd + 1, "CD001", 5);
    pvd[6] = 1;
    padded(pvd + 8, "", 32);
    padded(pvd + 40, upper(label), 32);
    // This is the volume space size: the whole image in blocks.
    both32(pvd + 80, next);
    both16(pvd + 120, 1);
    both16(pvd + 124, 1);
    both16(pvd + 128, kBlock);
    both32(pvd + 132, 10);  // one path table entry: the root
    pvd[140] = kPathTableL;
    for (int i = 0; i < 4; ++i) pvd[148 + i] = static_cast<uint8_t>(kPathTableM >> (24 - 8 * i));
    // This is the root record that readIsoFile starts from; it takes the root's extent and size
    // from this copy.
    directoryRecord(pvd + kRootRecordOffset, kRootBlock, kBlock, true, std::string(1, '\0'));
    pvd[881] = 1;

    uint8_t* terminator = &image[kTerminatorBlock * kBlock];
    terminator[0] = 255;
    std::memcpy(terminator + 1, "CD001", 5);
    terminator[6] = 1;

    // Both path tables hold the single root entry. Byte 2 is its extent and byte 6 its parent
    // number, little-endian in the L table and big-endian in the M table. The root is its own
    // parent.
    for (uint32_t table : {kPathTableL, kPathTableM}) {
        uint8_t* p = &image[table * kBlock];
        p[0] = 1;  // name length of the root: one zero byte
        if (table == kPathTableL) {
            p[2] = kRootBlock;
            p[6] = 1;
        } else {
            p[5] = kRootBlock;
            p[7] = 1;
        }
    }

    uint8_t* root = &image[kRootBlock * kBlock];
    // The "\0" and "\1" records stand for the directory itself and its parent, and both point at
    // the root block.
    size_t at = directoryRecord(root, kRootBlock, kBlock, true, std::string(1, '\0'));
    at += directoryRecord(root + at, kRootBlock, kBlock, true, std::string(1, '\1'));
    for (size_t i = 0; i < files.size(); ++i) {
        at += directoryRecord(root + at, extents[i], static_cast<uint32_t>(files[i].data.size()),
                              false, upper(files[i].name) + ";1");
        std::copy(files[i].data.begin(), files[i].data.end(), image.begin() + extents[i] * kBlock);
    }
    return image;
}

uint32_t isoSectorCount(const std::vector<uint8_t>& image) {
    return static_cast<uint32_t>(image.size() / KeyStorage::kSectorSize);
}

bool writeIsoImage(KeyStorage& storage, const std::vector<uint8_t>& image) {
    return storage.write(0, image);
}

std::optional<std::vector<uint8_t>> readIsoFile(KeyStorage& storage, uint64_t sectorCount,
                                                const std::string& name) {
    std::vector<uint8_t> pvd;
    if (!readBlocks(storage, sectorCount, kPvdBlock, 1, pvd)) return std::nullopt;
    if (pvd[0] != 1 || std::memcmp(&pvd[1], "CD001", 5) != 0) return std::nullopt;
    const uint8_t* rootRecord = &pvd[kRootRecordOffset];
    std::vector<uint8_t> directory;
    if (!readBlocks(storage, sectorCount, le32(rootRecord + 2), blocksFor(le32(rootRecord + 10)),
                    directory))
        return std::nullopt;
    const std::string wanted = upper(name);
    for (size_t at = 0; at < directory.size();) {
        const uint8_t length = directory[at];
        if (length == 0) {  // the rest of this block is padding
            // Records never cross a block, so the scan jumps to the next block start: from 1500 it
            // goes to 2048.
            at = (at / kBlock + 1) * kBlock;
            continue;
        }
        // 34 is the smallest record, one with a one-byte name. A shorter length, or one that runs
        // past the buffer, ends the search with none.
        if (length < 34 || at + length > directory.size()) return std::nullopt;
        const uint8_t* record = &directory[at];
        const size_t nameLength = record[32];
        // Records flagged as directories, including the self and parent entries, are skipped.
        // Names such as "SERIAL;1" or "README.;1" match "serial" and "readme".
        if (33 + nameLength <= length && (record[25] & 0x02) == 0 &&
            plainName(record + 33, nameLength) == wanted) {
            const uint32_t size = le32(record + 10);
            std::vector<uint8_t> data;
            // readBlocks refuses a count of zero, so an empty file is returned here without a
            // read.
            if (size == 0) return data;
            if (!readBlocks(storage, sectorCount, le32(record + 2), blocksFor(size), data))
                return std::nullopt;
            // This drops the padding of the last block.
            data.resize(size);
            return data;
        }
        at += length;
    }
    return std::nullopt;
}

}  // namespace machine::sim
