/*
 * Reads a key's image file back after a format. It decodes raw 512-byte sectors, the partition
 * table entry and the FAT boot sector fields little-endian, and walks the root directory sector by
 * sector. It also runs mtools at the partition's byte offset, and fsck.fat on a copy of the
 * partition. Each reader reopens the file, so it sees what the job has written by then.
 */
#include "KeyImage.h"

#include <algorithm>
#include <fstream>

#include "common/HostTool.h"
#include "common/FatCheck.h"

namespace jobtest {

// Little-endian: bytes 0x34 then 0x12 give 0x1234. get32 puts the second 16-bit half on top.
uint16_t get16(const Sector& s, size_t at) { return uint16_t(s[at] | s[at + 1] << 8); }
uint32_t get32(const Sector& s, size_t at) {
    return get16(s, at) | uint32_t{get16(s, at + 2)} << 16;
}

bool haveFatTools() {
    return !zdtest::findHostTool("fsck.fat").empty() && !zdtest::findHostTool("mdir").empty();
}

// Pads the base to 8 and the extension to 3 with blanks: "QORBIO.COM" gives "QORBIO  COM". A name
// without a dot gets three blank extension bytes, and longer parts are cut.
std::string directoryName(const std::string& name) {
    const size_t dot = name.find('.');
    std::string base = name.substr(0, dot);
    std::string extension = dot == std::string::npos ? "" : name.substr(dot + 1);
    base.resize(8, ' ');
    extension.resize(3, ' ');
    return base + extension;
}

Sector KeyImage::sector(uint64_t lba) const {
    // Zero-initialised, so bytes past the end of the file read as zero.
    Sector s{};
    std::ifstream in(file_, std::ios::binary);
    in.seekg(std::streamoff(lba * 512));
    in.read(reinterpret_cast<char*>(s.data()), std::streamsize(s.size()));
    return s;
}

uint32_t KeyImage::partitionStart() const { return get32(sector(0), 0x1C6); }
uint32_t KeyImage::partitionSectors() const { return get32(sector(0), 0x1CA); }

std::vector<RootEntry> KeyImage::rootEntries() const {
    const Sector bs = bootSector();
    // The root directory follows the reserved sectors and the FAT copies. With the partition at
    // 63, 1 reserved sector and 2 FATs of 245 sectors, it starts at 63 + 1 + 490 = 554.
    const uint64_t root =
        partitionStart() + get16(bs, 0x0E) + uint64_t{bs[0x10]} * get16(bs, 0x16);
    std::vector<RootEntry> entries;
    // The root entry count over 16 entries of 32 bytes per sector gives its length: 512 entries
    // span 32 sectors.
    for (uint64_t lba = root; lba < root + get16(bs, 0x11) / 16; ++lba) {
        const Sector s = sector(lba);
        for (size_t at = 0; at < 512; at += 32) {
            // A first byte of zero marks the end of the directory.
            if (s[at] == 0) return entries;
            entries.push_back({std::string(s.begin() + long(at), s.begin() + long(at) + 11),
                               s[at + 11], get32(s, at + 28)});
        }
    }
    return entries;
}

std::string KeyImage::mtoolsImage() const {
    // mtools reads the volume at this byte offset in the image: a partition at sector 63 gives
    // "@@32256".
    return file_.string() + "@@" + std::to_string(uint64_t{partitionStart()} * 512);
}

std::string KeyImage::mtoolsLabel() const {
    const auto r = zdtest::runHostTool({"mlabel", "-s", "-i", mtoolsImage(), "::"});
    const std::string prefix = " Volume label is ";
    const size_t at = r.output.find(prefix);
    if (r.exitCode != 0 || at == std::string::npos) return {};
    const size_t from = at + prefix.size();
    std::string label = r.output.substr(from, r.output.find_first_of("\r\n", from) - from);
    // Trailing blanks are cut; a label of blanks only becomes empty.
    label.erase(label.find_last_not_of(' ') + 1);
    return label;
}

std::vector<uint8_t> KeyImage::mtoolsFile(const std::string& name) const {
    const std::filesystem::path out = file_.string() + ".out";
    const auto r = zdtest::runHostTool({"mcopy", "-n", "-o", "-i", mtoolsImage(), "::" + name,
                                        out.string()});
    std::vector<uint8_t> bytes;
    if (r.exitCode == 0) {
        std::ifstream in(out, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    // The temporary file is removed whether or not mcopy succeeded; a failed copy returns no
    // bytes.
    std::filesystem::remove(out);
    return bytes;
}

::testing::AssertionResult KeyImage::fsckAccepts(const std::string& label) const {
    // The partition's sectors are copied to a file of their own, so fsck.fat sees the volume from
    // the file's start.
    const std::filesystem::path copy = file_.string() + ".partition";
    if (!zdtest::CopySectors(file_, partitionStart(), partitionSectors(), copy))
        return ::testing::AssertionFailure() << "cannot copy the partition";
    const auto fsck = zdtest::runHostTool({"fsck.fat", "-n", copy.string()});
    std::filesystem::remove(copy);
    const std::vector<std::string> remarks = zdtest::FsckRemarks(fsck.output);
    // What the engine leaves in the boot sector's label field when nobody set the label there
    // afterwards: the label followed by zero bytes, or, without a label, zero bytes only.
    std::string padded = label;
    padded.resize(11, '\0');
    const Sector bs = bootSector();
    const bool zeroPadded = std::equal(padded.begin(), padded.end(), bs.begin() + 0x2B);
    std::vector<std::string> expected;
    if (zeroPadded && label.empty()) {
        expected = {"Label '' stored in boot sector is not valid.",
                    "  Auto-removing label from boot sector.", "Leaving filesystem unchanged."};
    } else if (zeroPadded && label.size() < 11) {
        expected = {"Volume label '" + label + "' stored in root directory and label '" + label +
                        "' stored in boot sector and different.",
                    "  Auto-copying volume label from root directory to boot sector.",
                    "Leaving filesystem unchanged."};
    }
    // When the boot sector's field is blank-padded, or the label fills all 11 bytes, no remark is
    // expected and fsck.fat must exit 0. Otherwise the three remarks must come with exit code 1.
    if (remarks == expected && fsck.exitCode == (expected.empty() ? 0 : 1))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "fsck.fat -n (exit " << fsck.exitCode << "):\n"
                                         << fsck.output;
}

}  // namespace jobtest
