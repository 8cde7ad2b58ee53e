/*
 * Builds throwaway key images, each in its own temporary folder: sfdisk partitions them, mkfs.fat
 * formats them, and ImageFileStorage opens them for FatVolume to mount. Results are read back
 * through separate host tools. mtools commands reach the volume at its byte offset inside the
 * image with an "@@" suffix, and fsck.fat checks a copy of the partition cut out of the image.
 * create must run before mount, storage or any tool call, because it sets spec_, whose start fixes
 * the volume offset. The free functions give the tests reproducible byte patterns, host tool
 * lookup and shell command running.
 */
#include "FatImage.h"

#include <sys/wait.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "common/FatCheck.h"
#include "common/HostTool.h"
#include "os/Process.h"

namespace fattest {

namespace fs = std::filesystem;

namespace {

// mtools refuses geometries that do not divide the volume without this; it speaks UTF-8.
const char* const kMtoolsEnv = "MTOOLS_SKIP_CHECK=1 LC_ALL=C.UTF-8 ";

// findHostTool returns an empty path when the tool is not found.
bool toolExists(const char* name) { return !zdtest::findHostTool(name).empty(); }

// Falls back to the bare name so the shell searches PATH; a tool that is still missing then shows
// up as a failing exit code in the caller's assertion.
std::string tool(const char* name) {
    const std::string path = zdtest::findHostTool(name);
    return path.empty() ? name : path;
}

::testing::AssertionResult ran(const ToolOutput& out, const std::string& what) {
    // Turns a nonzero exit code into a gtest failure that carries the tool's combined output, so a
    // failed step explains itself in the test log.
    if (out.exitCode == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << what << " (exit " << out.exitCode << "): " << out.text;
}

}  // namespace

const std::vector<ImageSpec>& standardLayouts() {
    // A function-local static, built once on first call and shared by every parameterized test
    // that lists these layouts.
    static const std::vector<ImageSpec> layouts = {
        {4096, 32, 12, 1, 512, "Fat12OneSectorClusters"},
        {131072, 63, 12, 64, 512, "Fat12LargeClusters"},
        {2880, 0, 12, 2, 16, "Fat12WithoutPartitionTableAndTinyRoot"},
        {16384, 63, 16, 1, 512, "Fat16OneSectorClusters"},
        {65536, 63, 16, 4, 512, "Fat16AtSector63"},
        {300000, 32, 16, 64, 1024, "Fat16LargeClustersAtSector32"},
        {65536, 0, 16, 8, 224, "Fat16WithoutPartitionTable"},
    };
    return layouts;
}

std::string quoted(const std::string& text) { return zdtest::shellQuoted(text); }

ToolOutput runTool(const std::string& commandLine) {
    const zdtest::ToolResult r = zdtest::runShellCommand(commandLine);
    ToolOutput result;
    result.exitCode = r.exitCode;
    result.text = r.output;
    return result;
}

// Stops at the first tool it cannot find; any missing tool makes the image tests skip rather than
// fail.
bool haveTools() {
    for (const char* name :
         {"sfdisk", "mkfs.fat", "fsck.fat", "mdir", "mcopy", "mattrib", "mlabel"}) {
        if (!toolExists(name)) return false;
    }
    return true;
}

// The seed, times a constant plus one, sets the starting state; each byte is the low 8 bits of the
// state after three xor-shift steps. So the same size and seed always give the same bytes, and
// pattern(100, s) is the first 100 bytes of pattern(3000, s).
Bytes pattern(size_t size, uint32_t seed) {
    Bytes b(size);
    uint32_t x = seed * 2654435761u + 1;
    for (uint8_t& v : b) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        v = static_cast<uint8_t>(x);
    }
    return b;
}

// The folder name joins the process id and a process-wide atomic counter, so images in one
// process, in its threads, or in test processes running side by side never share a folder.
FatImage::FatImage() {
    static std::atomic<int> counter{0};
    folder_ = fs::temp_directory_path() /
              ("zd-fatfs-" + std::to_string(os::processId()) + "-" + std::to_string(counter++));
    fs::create_directories(folder_);
    file_ = folder_ / "key.img";
}

FatImage::~FatImage() {
    // Drops this object's reference to the storage before the folder holding key.img is removed;
    // errors from the removal are ignored.
    storage_.reset();
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
}

::testing::AssertionResult FatImage::create(const ImageSpec& spec, const std::string& mkfsExtra) {
    spec_ = spec;
    // Releases storage from an earlier create so the image can be rebuilt from scratch.
    storage_.reset();
    { std::ofstream out(file_, std::ios::binary | std::ios::trunc); }
    fs::resize_file(file_, uint64_t{spec.keySectors} * 512);
    const std::string image = quoted(file_.string());
    // A partition table is written only when start is nonzero; for start 63 on 65536 sectors the
    // line piped to sfdisk is "start=63, size=65473, type=6".
    if (spec.start != 0) {
        const std::string table = "start=" + std::to_string(spec.start) +
                                  ", size=" + std::to_string(spec.partitionSectors()) + ", type=6";
        auto r = ran(runTool("echo " + quoted(table) + " | " + tool("sfdisk") +
                             " --no-reread --no-tell-kernel -q " + image),
                     "sfdisk");
        if (!r) return r;
    }
    // mkfs.fat counts one sector more than asked at an odd offset: ask for one fewer then.
    const uint32_t blocks = (spec.partitionSectors() - spec.start % 2) / 2;
    // --offset makes mkfs.fat write inside the partition and -h records the same start as hidden
    // sectors; one reserved sector and two FATs are fixed for every layout, and mkfsExtra lands
    // just before the image path.
    auto r = ran(runTool(tool("mkfs.fat") + " -a -F " + std::to_string(spec.fatBits) + " -s " +
                         std::to_string(spec.sectorsPerCluster) + " -R 1 -f 2 -r " +
                         std::to_string(spec.rootEntries) + " -M 0xF8 -h " +
                         std::to_string(spec.start) + " --offset " + std::to_string(spec.start) +
                         " " + mkfsExtra + " " + image + " " + std::to_string(blocks)),
                 "mkfs.fat");
    if (!r) return r;
    std::string error;
    // Opened only after mkfs.fat has finished, so the storage sees the formatted image; on failure
    // the storage's error text becomes the assertion message.
    storage_ = machine::sim::ImageFileStorage::open(file_, spec.keySectors, error);
    if (!storage_) return ::testing::AssertionFailure() << error;
    return ::testing::AssertionSuccess();
}

std::unique_ptr<machine::fat::FatVolume> FatImage::mount() const {
    // Uses spec_ from the last create; the mount result is discarded, so callers must check
    // isMounted.
    auto volume = std::make_unique<machine::fat::FatVolume>(storage_, spec_.keySectors);
    volume->mount();
    return volume;
}

ToolOutput FatImage::mtools(const std::string& command, const std::string& target) const {
    // The "@@" suffix gives mtools the volume's byte offset in the image, for example 63 * 512 =
    // 32256.
    const std::string image = file_.string() + "@@" + std::to_string(volumeOffset());
    return runTool(kMtoolsEnv + command + " -i " + quoted(image) + " " + quoted(target));
}

::testing::AssertionResult FatImage::addFile(const std::string& name, const Bytes& data) const {
    // The data is staged in add.bin, which each call overwrites; mcopy -o replaces an existing
    // file of the same name without asking.
    const fs::path source = folder_ / "add.bin";
    {
        std::ofstream out(source, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data.data()),
                  static_cast<std::streamsize>(data.size()));
    }
    const std::string image = file_.string() + "@@" + std::to_string(volumeOffset());
    return ran(runTool(kMtoolsEnv + std::string("mcopy -o -i ") + quoted(image) + " " +
                       quoted(source.string()) + " " + quoted("::" + name)),
               "mcopy " + name);
}

Bytes FatImage::fileBytes(const std::string& name) const {
    const fs::path target = folder_ / "out.bin";
    // Removing any earlier out.bin keeps a failed copy from returning another file's bytes; a
    // failed copy gives an empty result, the same as an empty file.
    fs::remove(target);
    const std::string image = file_.string() + "@@" + std::to_string(volumeOffset());
    const ToolOutput out = runTool(kMtoolsEnv + std::string("mcopy -n -i ") + quoted(image) + " " +
                                   quoted("::" + name) + " " + quoted(target.string()));
    if (out.exitCode != 0) return {};
    std::ifstream in(target, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

std::string FatImage::attributeLetters(const std::string& name) const {
    const std::string line = mtools("mattrib", "::" + name).text;
    std::string letters;
    // The letters are what precedes the "::/" path, with spaces dropped, so "A  H   ::/X" becomes
    // "AH"; if no path appears, the whole line is used.
    for (const char c : line.substr(0, line.find("::/"))) {
        if (c != ' ') letters += c;
    }
    return letters;
}

std::vector<std::string> FatImage::rootNames() const {
    std::istringstream lines(mtools("mdir -a -b").text);
    std::vector<std::string> names;
    for (std::string line; std::getline(lines, line);) {
        // Only lines starting with "::/" are entries; the prefix is cut off, leaving the name.
        if (line.rfind("::/", 0) == 0) names.push_back(line.substr(3));
    }
    return names;
}

std::vector<std::string> FatImage::fsckRemarks(int& exitCode, uint32_t* usedClusters,
                                               uint32_t* totalClusters) const {
    fs::path volume = file_;
    // fsck.fat is given the volume alone, so a partitioned image has its partition's sectors
    // copied into volume.img first; without a partition the image file is checked directly.
    if (spec_.start != 0) {
        volume = folder_ / "volume.img";
        if (!zdtest::CopySectors(file_, spec_.start, spec_.partitionSectors(), volume)) {
            exitCode = -1;
            return {"cannot copy the volume"};
        }
    }
    const ToolOutput out = runTool(tool("fsck.fat") + " -n " + quoted(volume.string()));
    exitCode = out.exitCode;
    // Under -n fsck.fat says it left the volume alone whenever it had a remark.
    std::vector<std::string> remarks = zdtest::FsckRemarks(out.text);
    std::erase(remarks, std::string("Leaving filesystem unchanged."));
    uint32_t used = 0;
    uint32_t total = 0;
    // The cluster counts are written only when the summary could be parsed and the caller passed a
    // pointer.
    if (zdtest::FsckClusters(out.text, used, total)) {
        if (usedClusters) *usedClusters = used;
        if (totalClusters) *totalClusters = total;
    }
    return remarks;
}

::testing::AssertionResult FatImage::fsck(uint32_t* usedClusters, uint32_t* totalClusters) const {
    int exitCode = 0;
    const std::vector<std::string> remarks = fsckRemarks(exitCode, usedClusters, totalClusters);
    // A clean exit alone is not enough; any remark also fails, and every remark is listed in the
    // message.
    if (exitCode == 0 && remarks.empty()) return ::testing::AssertionSuccess();
    auto failure = ::testing::AssertionFailure() << "fsck.fat -n (exit " << exitCode << "):";
    for (const std::string& line : remarks) failure << "\n" << line;
    return failure;
}

::testing::AssertionResult FatImage::fsckWithNonAsciiLabel() const {
    int exitCode = 0;
    const std::vector<std::string> remarks = fsckRemarks(exitCode);
    bool others = false;
    for (const std::string& line : remarks) {
        // Any line other than the label-invalid remark or the auto-remove line it triggers counts
        // as a real problem.
        others |= line != "  Auto-removing label." &&
                  !(line.rfind("Volume label '", 0) == 0 &&
                    line.find("' stored in root directory is not valid.") != std::string::npos);
    }
    // fsck.fat -n exits with 1 when it would have changed something: here, removed the label.
    if ((exitCode == 0 || exitCode == 1) && !others) return ::testing::AssertionSuccess();
    auto failure = ::testing::AssertionFailure() << "fsck.fat -n (exit " << exitCode << "):";
    for (const std::string& line : remarks) failure << "\n" << line;
    return failure;
}

Bytes FatImage::readAt(uint64_t offset, size_t size) const {
    // The buffer starts zeroed, so bytes asked for past the end of the image read as zeros; the
    // offset counts from the start of the image, not of the volume.
    Bytes data(size);
    std::ifstream in(file_, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(offset));
    in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(size));
    return data;
}

void FatImage::writeAt(uint64_t offset, const Bytes& bytes) const {
    // Opening for both input and output keeps the existing contents, where an output-only stream
    // would truncate the file.
    std::fstream io(file_, std::ios::binary | std::ios::in | std::ios::out);
    io.seekp(static_cast<std::streamoff>(offset));
    io.write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

}  // namespace fattest
