/*
 * Builds a start-up key image and reads it back for the tests. format runs the engine on an image
 * file with the bootable request. copySystemFiles and setLabel then write through the mtools host
 * tools at the partition's byte offset. The two checks read the root directory sector directly and
 * run fsck.fat on a copy of the partition. build runs these steps in that order and stops at the
 * first failure, so the label entry lands after the system files; every step after format finds
 * the partition from sector 0's partition entry, which format writes.
 */
#include "StartupKey.h"

#include <algorithm>
#include <fstream>

#include "common/HostTool.h"
#include "common/FatCheck.h"
#include "os/Clock.h"
#include "os/Resources.h"
#include "sdk/format/RunFormat.h"
#include "StartupRequest.h"
#include "sdk/format/OnDiskFields.h"

namespace startup_test {
namespace {

namespace f = sdk::record::boot;

constexpr machine::Handle kHandle = 1;
constexpr size_t kPartitionEntry = sdk::record::kPartitionEntry;
namespace pe = sdk::record::entry;
// FAT directory entries are 32 bytes; a system file's attribute byte must equal kHidden exactly,
// with no other bit set, and the label entry's must equal kVolumeLabel.
constexpr size_t kEntrySize = 32;
constexpr uint8_t kHidden = 0x02;
constexpr uint8_t kVolumeLabel = 0x08;

::testing::AssertionResult ran(const zdtest::ToolResult& result, const std::string& what) {
    // Any nonzero exit is a failure; the tool's output is attached so the test log shows why.
    if (result.exitCode == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << what << " failed (exit " << result.exitCode << "): " << result.output;
}

// "QORBIO.COM" as the directory holds it: "QORBIO  COM".
std::string directoryName(std::string_view name) {
    // Splits at the first dot, then pads the base to 8 and the extension to 3 with blanks, e.g.
    // "COMMAND.COM" gives "COMMAND COM"; a name without a dot gets an all-blank extension, and a
    // longer base is cut to 8.
    const size_t dot = name.find('.');
    std::string base(name.substr(0, dot));
    std::string extension(dot == std::string_view::npos ? "" : name.substr(dot + 1));
    base.resize(8, ' ');
    extension.resize(3, ' ');
    return base + extension;
}

}  // namespace

void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

// Fields in KeyCase order: the partition starts at 63 and fills the rest, 131072 - 63 = 131009
// sectors; below the hook's limit, so both types are equal.
KeyCase key64MiB() {
    return {"Fat16SixtyFourMiB", 131072, {}, false, 16, 4, 6, 63, 63, 131009, 0x06, 0x06};
}
KeyCase key8MiB() {
    return {"Fat12EightMiB", 16384, {}, false, 12, 8, 6, 63, 63, 16321, 0x01, 0x01};
}
// With the 6-head/32-sector override the partition starts at 32, so 65536 - 32 = 65504 sectors,
// small enough for the 16-bit total-sector field.
KeyCase key32MiB6x32() {
    return {"SixHeads32Sectors", 65536, {}, true, 16, 2, 6, 32, 32, 65504, 0x04, 0x04};
}
// 524288 usable sectors exceed StartupRequest's 262140, so its hook writes 6 over the engine's
// 0x0E.
KeyCase key256MiB() {
    return {"PartitionTypeHook", 524288, {}, false, 16, 16, 9, 63, 63, 524225, 0x0E, 0x06};
}
// The reported geometry goes to ImageSectorAccess, and the boot sector is expected to carry its
// 255 heads; 1048576 - 63 = 1048513.
KeyCase key512MiB() {
    return {"ThirtyTwoSectorClusters", 1048576, {.heads = 255, .sectorsPerTrack = 63,
                                                 .cylinders = 65},
            false, 16, 32, 255, 63, 63, 1048513, 0x0E, 0x06};
}

// The bytes of the resource of this type and id for language 1033; callers check the size or
// emptiness themselves.
std::vector<uint8_t> resourceBytes(const char* type, uint32_t id) {
    const auto data = os::findResource(type, id, 1033);
    return {data.begin(), data.end()};
}

// Little-endian, as FAT and the partition table store values: bytes 0x3F 0x00 give 63.
uint16_t get16(const Sector& s, size_t offset) {
    return static_cast<uint16_t>(s[offset] | (s[offset + 1] << 8));
}

uint32_t get32(const Sector& s, size_t offset) {
    return uint32_t{get16(s, offset)} | (uint32_t{get16(s, offset + 2)} << 16);
}

StartupKey::StartupKey(std::filesystem::path file, const KeyCase& key)
    : file_(std::move(file)), key_(key) {}

// mtools' image@@offset form points at the partition inside the whole-disk image; a start of 63
// gives 32256 bytes, widened to 64 bits before multiplying.
std::string StartupKey::mtoolsImage() const {
    return file_.string() + "@@" + std::to_string(uint64_t{partitionStart()} * 512);
}

::testing::AssertionResult StartupKey::format(bool withHook) {
    ImageSectorAccess image(file_, key_.sectors, key_.reported);
    if (!image.created()) return ::testing::AssertionFailure() << "cannot create " << file_;
    // BIN 214 is copied into the boot sector by the request, so it must be exactly one sector.
    const std::vector<uint8_t> record = resourceBytes("BIN", 214);
    if (record.size() != 512) return ::testing::AssertionFailure() << "BIN 214 is not 512 bytes";

    // The hooked request derives its sector count from these bytes; plain is set up alike but has
    // no hook.
    StartupRequest bootable(uint64_t{key_.sectors} * 512);
    sdk::FormatRequest plain;
    sdk::FormatRequest& request = withHook ? bootable : plain;
    SetUpBootableFormat(request, record.data(), key_.sixHeads32Sectors);
    // The wall time just before and after RunFormat bounds the seconds in which the test looks for
    // the drawn serial number.
    started_ = os::wallTime();
    const uint32_t result = sdk::RunFormat(image, kHandle, &request, nullptr, {});
    ended_ = os::wallTime();
    if (result != 0) return ::testing::AssertionFailure() << "RunFormat answered " << result;
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult StartupKey::copySystemFiles(std::string_view leaveOut) {
    // Files go in kSystemFiles order so their root entries come out in that order; leaveOut skips
    // one by exact name.
    for (const SystemFile& f : kSystemFiles) {
        if (f.name == leaveOut) continue;
        const std::filesystem::path source = file_.parent_path() / f.name;
        {
            // Each resource goes to a scratch file beside the image; the inner scope closes the
            // stream so the file is complete before mcopy reads it.
            const std::vector<uint8_t> data = resourceBytes("BIN", f.resource);
            std::ofstream out(source, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(data.data()),
                      static_cast<std::streamsize>(data.size()));
            if (data.empty() || !out) return ::testing::AssertionFailure() << "BIN " << f.resource;
        }
        const std::string target = std::string("::") + f.name;
        auto r = ran(zdtest::runHostTool({"mcopy", "-i", mtoolsImage(), source.string(), target}),
                     std::string("mcopy ") + f.name);
        // The scratch file is removed before the result is checked, so a failed mcopy leaves no
        // copy behind.
        std::filesystem::remove(source);
        if (!r) return r;
        // Hidden only, as the job leaves them: mcopy sets the archive bit.
        r = ran(zdtest::runHostTool({"mattrib", "-i", mtoolsImage(), "-a", "+h", target}),
                std::string("mattrib ") + f.name);
        if (!r) return r;
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult StartupKey::setLabel(const std::string& label) {
    return ran(zdtest::runHostTool({"mlabel", "-i", mtoolsImage(), "::" + label}), "mlabel");
}

::testing::AssertionResult StartupKey::checkRootDirectory(std::string_view leaveOut) const {
    const Sector bs = sector(partitionStart());
    // The root directory follows one reserved sector and two FATs, e.g. start 63 with 32 sectors
    // per FAT gives 63 + 1 + 64 = 128; only its first sector, 16 entries, is read.
    const Sector root = sector(partitionStart() + 1 + 2 * get16(bs, f::kSectorsPerFat));
    size_t at = 0;
    auto failure = [&](const std::string& why) {
        return ::testing::AssertionFailure() << "root entry " << at / kEntrySize << ": " << why;
    };
    auto nameAt = [&] { return std::string(root.begin() + at, root.begin() + at + 11); };
    for (const SystemFile& f : kSystemFiles) {
        if (f.name == leaveOut) continue;
        if (nameAt() != directoryName(f.name)) return failure(nameAt() + ", not " + f.name);
        if (root[at + 11] != kHidden) return failure(std::string(f.name) + " is not hidden only");
        // The 32-bit size at byte 28 of the entry must equal the resource's length.
        if (get32(root, at + 28) != resourceBytes("BIN", f.resource).size())
            return failure(std::string(f.name) + " has not its resource's size");
        at += kEntrySize;
    }
    // The label entry must come right after the files, its name blank-padded to 11.
    std::string label = kLabel;
    label.resize(11, ' ');
    if (nameAt() != label || root[at + 11] != kVolumeLabel) return failure("not the label");
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult StartupKey::checkFileSystem() const {
    // fsck.fat sees the partition alone, copied out to a separate file that is removed once the
    // tool has run.
    const std::filesystem::path copy = file_.string() + ".partition";
    if (!zdtest::CopySectors(file_, partitionStart(), partitionSectors(), copy))
        return ::testing::AssertionFailure() << "cannot copy the partition";
    const zdtest::ToolResult fsck = zdtest::runHostTool({"fsck.fat", "-n", copy.string()});
    std::filesystem::remove(copy);

    // The engine fills the boot sector's label field with zero bytes after a short label; for
    // fsck.fat that differs from the root directory's blank-padded label. Whether the field
    // still holds that after the label was set depends on who set it.
    const Sector bs = sector(partitionStart());
    std::string zeroPadded = kLabel;
    zeroPadded.resize(11, '\0');
    std::vector<std::string> expected;
    // Only when the field holds kLabel followed by zero bytes, with fewer than 11 characters so
    // there is padding, are these three remarks and exit 1 expected; otherwise fsck.fat must
    // report nothing and exit 0.
    if (std::equal(zeroPadded.begin(), zeroPadded.end(), bs.begin() + f::kVolumeLabel) &&
        kLabel.size() < 11) {
        expected = {"Volume label '" + kLabel + "' stored in root directory and label '" +
                        kLabel + "' stored in boot sector and different.",
                    "  Auto-copying volume label from root directory to boot sector.",
                    "Leaving filesystem unchanged."};
    }
    const int exitCode = expected.empty() ? 0 : 1;
    if (zdtest::FsckRemarks(fsck.output) != expected || fsck.exitCode != exitCode) {
        return ::testing::AssertionFailure() << "fsck.fat -n (exit " << fsck.exitCode
                                             << "): " << fsck.output;
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult StartupKey::build(std::string_view leaveOut) {
    if (auto r = format(); !r) return r;
    if (auto r = copySystemFiles(leaveOut); !r) return r;
    if (auto r = setLabel(kLabel); !r) return r;
    if (auto r = checkRootDirectory(leaveOut); !r) return r;
    return checkFileSystem();
}

// The 64-bit product keeps offsets past 4 GiB right; a read past the file's end leaves the rest of
// the zeroed sector at zero.
Sector StartupKey::sector(uint32_t lba) const {
    Sector s{};
    std::ifstream in(file_, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(uint64_t{lba} * 512));
    in.read(reinterpret_cast<char*>(s.data()), static_cast<std::streamsize>(s.size()));
    return s;
}

// Read from the partition entry in sector 0, so meaningful only after format has written the
// layout.
uint32_t StartupKey::partitionStart() const {
    return get32(sector(0), kPartitionEntry + pe::kFirstSector);
}

uint32_t StartupKey::partitionSectors() const {
    return get32(sector(0), kPartitionEntry + pe::kSectorCount);
}

}  // namespace startup_test
