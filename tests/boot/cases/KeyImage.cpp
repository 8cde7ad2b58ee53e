/*
 * Builds and edits a FAT key image with host tools. create extends a file to the full size, writes
 * the partition table with sfdisk and the file system with mkfs.fat at the partition offset. The
 * install methods then lay loader bytes over sector 0 and over the partition's boot sector through
 * patch. File changes go through mtools, which addresses the partition as "file@@offset".
 * checkFileSystem runs fsck.fat on a copy of the partition. Each step returns an AssertionResult
 * that carries the failing tool's output.
 */
#include "KeyImage.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "common/HostTool.h"
#include "common/FatCheck.h"

namespace zdtest {
namespace {

::testing::AssertionResult ran(const ToolResult& result, const std::string& what) {
    // Only the exit code decides; the output is kept for the failure message.
    if (result.exitCode == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << what << " failed (exit " << result.exitCode << "): " << result.output;
}

std::vector<uint8_t> readAt(const std::filesystem::path& file, uint64_t offset, size_t size) {
    std::ifstream in(file, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(offset));
    std::vector<uint8_t> data(size);
    in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(size));
    // All or nothing: a file too short for offset plus size, or one that cannot be opened, gives
    // an empty vector.
    if (!in) data.clear();
    return data;
}

}  // namespace

std::vector<uint8_t> bytesOf(std::string_view text) {
    return {text.begin(), text.end()};
}

KeyImage::KeyImage(std::filesystem::path file, KeyLayout layout)
    : file_(std::move(file)), layout_(layout) {}

std::string KeyImage::mtoolsImage() const {
    // With start sector 63, this gives "key.img@@32256".
    return file_.string() + "@@" + std::to_string(partitionOffset());
}

::testing::AssertionResult KeyImage::create() {
    {
        std::ofstream out(file_, std::ios::binary | std::ios::trunc);
        // The stream closes at the end of this block, before the file is resized.
        if (!out) return ::testing::AssertionFailure() << "cannot create " << file_;
    }
    // resize_file pads with zero bytes: 131072 sectors make a 67108864-byte image.
    std::filesystem::resize_file(file_, uint64_t{layout_.totalSectors} * 512);

    char type[8];
    // The type goes into the sfdisk script in hex without a prefix, so 0x06 becomes "6" and 0x0E
    // becomes "e".
    std::snprintf(type, sizeof type, "%x", layout_.partitionType);
    // For key64MiB, the script reads "start=63, size=131009, type=6, bootable".
    const std::string table = "start=" + std::to_string(layout_.startSector) +
                              ", size=" + std::to_string(partitionSectors()) + ", type=" + type +
                              (layout_.active ? ", bootable" : "") + "\n";
    auto result = ran(runHostTool({"sfdisk", "--no-reread", "--no-tell-kernel", "-q",
                                   file_.string()},
                                  table),
                      "sfdisk");
    // mkfs.fat below gets partitionSectors()/2 KiB, so an odd count such as 131009 becomes 65504
    // KiB, and the last sector stays outside the file system.
    if (!result) return result;

    // -a: no alignment, so one reserved sector as our engine writes; the size is in KiB.
    return ran(runHostTool({"mkfs.fat", "-a", "-F", std::to_string(layout_.fatBits), "-s",
                            std::to_string(layout_.sectorsPerCluster), "-R", "1", "-f", "2",
                            "-r", "512", "-M", "0xF8", "-D", "0x80", "-h",
                            std::to_string(layout_.startSector), "-g",
                            std::to_string(layout_.heads) + "/" +
                                std::to_string(layout_.startSector),
                            "--offset", std::to_string(layout_.startSector), file_.string(),
                            std::to_string(partitionSectors() / 2)}),
               "mkfs.fat");
}

::testing::AssertionResult KeyImage::patch(uint64_t offset, std::span<const uint8_t> bytes) {
    // Opening for input as well keeps the file's contents; output alone would truncate it.
    std::fstream io(file_, std::ios::binary | std::ios::in | std::ios::out);
    io.seekp(static_cast<std::streamoff>(offset));
    io.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!io) return ::testing::AssertionFailure() << "cannot write " << file_;
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult KeyImage::installMasterBootRecord(std::span<const uint8_t> loader) {
    if (loader.size() < 0x1BE) return ::testing::AssertionFailure() << "loader too short";
    std::vector<uint8_t> code(loader.begin(), loader.begin() + 0x1BE);
    // Nothing from 0x1BE on is written, so the partition table and signature that sfdisk wrote
    // stay in place.
    std::fill(code.begin() + 0x1B8, code.end(), uint8_t{0});
    return patch(0, code);
}

::testing::AssertionResult KeyImage::installBootRecord(std::span<const uint8_t> record) {
    if (record.size() != 512) return ::testing::AssertionFailure() << "record is not 512 bytes";
    // The current boot sector is read first, so the BPB that mkfs.fat wrote survives the two
    // copies below.
    std::vector<uint8_t> sector = readAt(file_, partitionOffset(), 512);
    if (sector.empty()) return ::testing::AssertionFailure() << "cannot read the boot sector";
    std::copy(record.begin(), record.begin() + 0x0B, sector.begin());
    std::copy(record.begin() + 0x3E, record.end(), sector.begin() + 0x3E);
    return patch(partitionOffset(), sector);
}

::testing::AssertionResult KeyImage::addFile(const std::string& name,
                                             std::span<const uint8_t> data, bool hidden) {
    // The data goes through a temporary file next to the image, which is removed whether or not
    // mcopy succeeded; -o lets it replace a file of the same name.
    const std::filesystem::path source = file_.parent_path() / ("add-" + name);
    {
        std::ofstream out(source, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
        if (!out) return ::testing::AssertionFailure() << "cannot write " << source;
    }
    auto result = ran(runHostTool({"mcopy", "-o", "-i", mtoolsImage(), source.string(),
                                   "::" + name}),
                      "mcopy " + name);
    std::filesystem::remove(source);
    // The hidden attribute is set only after a successful copy.
    if (!result || !hidden) return result;
    return ran(runHostTool({"mattrib", "-i", mtoolsImage(), "+h", "::" + name}),
               "mattrib " + name);
}

::testing::AssertionResult KeyImage::removeFile(const std::string& name) {
    // A missing file fails here, before mdel is run.
    auto result = ran(runHostTool({"mattrib", "-i", mtoolsImage(), "-h", "::" + name}),
                      "mattrib " + name);
    if (!result) return result;
    return ran(runHostTool({"mdel", "-i", mtoolsImage(), "::" + name}), "mdel " + name);
}

::testing::AssertionResult KeyImage::setLabel(const std::string& label) {
    return ran(runHostTool({"mlabel", "-i", mtoolsImage(), "::" + label}), "mlabel");
}

::testing::AssertionResult KeyImage::checkFileSystem() const {
    // fsck.fat takes no offset: check a sparse copy of the partition.
    const std::filesystem::path copy = file_.string() + ".partition";
    // The copy starts at sector partitionOffset()/512, which is startSector, and spans
    // partitionSectors() sectors.
    if (!CopySectors(file_, partitionOffset() / 512, partitionSectors(), copy))
        return ::testing::AssertionFailure() << "cannot copy the partition";
    const ToolResult fsck = runHostTool({"fsck.fat", "-n", copy.string()});
    // The copy is removed before the result is judged, so a failure does not leave it behind.
    std::filesystem::remove(copy);
    // Its whole report: the version line and "<file>: N files, used/total clusters".
    const bool remarks = !FsckRemarks(fsck.output).empty();
    if (fsck.exitCode != 0 || remarks) {
        return ::testing::AssertionFailure() << "fsck.fat -n (exit " << fsck.exitCode
                                             << "): " << fsck.output;
    }
    return ::testing::AssertionSuccess();
}

}  // namespace zdtest
