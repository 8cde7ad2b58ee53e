// The simulated PC's FAT volume view over an arbitrary image: the input is the start of a key of
// 8192 sectors (the rest reads as zeros). A volume that mounts is read, and then written as the
// format job writes through it: a system file and the label. What a call reports as written must
// read back, from the same volume and from a fresh mount of the key.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/FuzzCheck.h"
#include "machine/fatfs/FatVolume.h"
#include "machine/sim/key/MemoryStorage.h"

namespace {

using machine::fat::Disposition;
using machine::fat::FatResult;
using machine::fat::FatVolume;
using machine::fat::FileHandle;
using machine::fat::OpenRequest;
using Bytes = std::vector<uint8_t>;

constexpr uint64_t kKeySectors = 8192;
constexpr uint32_t kReadLimit = 1 << 20;  // a file's first MiB is enough to walk its chain
// Names of the seed images' files, and the system files the job writes.
constexpr const char* kNames[] = {"README.TXT", "\\SUB\\NOTE.TXT", "SUB", "QORBIO.COM",
                                  "QORDOS.SYS", "COMMAND.COM"};

FatResult readWhole(FatVolume& volume, const std::string& name, Bytes& out) {
    FileHandle file = 0;
    FatResult r = volume.open(name, {Disposition::OpenExisting, true, false, true, true}, file);
    if (r != FatResult::Ok) return r;
    out.clear();
    uint8_t chunk[3000];
    for (uint32_t got = 1; r == FatResult::Ok && got != 0 && out.size() < kReadLimit;) {
        r = volume.read(file, chunk, got);
        out.insert(out.end(), chunk, chunk + got);
    }
    volume.close(file);
    return r;
}

FatResult writeWhole(FatVolume& volume, const std::string& name, const Bytes& data) {
    FileHandle file = 0;
    const OpenRequest create{Disposition::CreateAlways, false, true, false, false, 0x06};
    FatResult r = volume.open(name, create, file);
    if (r != FatResult::Ok) return r;
    for (size_t done = 0; done < data.size() && r == FatResult::Ok; done += 1000) {
        r = volume.write(file, std::span(data).subspan(done, std::min<size_t>(1000, data.size() - done)));
    }
    const FatResult closed = volume.close(file);
    return r != FatResult::Ok ? r : closed;
}

void readEverything(FatVolume& volume) {
    machine::fat::FatLayout layout;
    volume.layout(layout);
    uint64_t total = 0, free = 0;
    if (volume.totalBytes(total) == FatResult::Ok && volume.freeBytes(free) == FatResult::Ok)
        zdfuzz::require(free <= total, "no more free space than space");
    std::string label;
    volume.label(label);
    Bytes data;
    for (const char* name : kNames) {
        machine::fat::FileStatus status;
        volume.status(std::string(name), status);
        readWhole(volume, name, data);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kKeySectors * 512) return 0;
    auto storage = std::make_shared<machine::sim::MemoryStorage>();
    Bytes image(data, data + size);
    image.resize((size + 511) / 512 * 512);
    if (!image.empty()) storage->write(0, image);

    FatVolume volume(storage, kKeySectors);
    if (volume.mount() != FatResult::Ok) return 0;
    readEverything(volume);

    Bytes system(2600);
    for (size_t i = 0; i < system.size(); ++i) system[i] = static_cast<uint8_t>(i * 7 + 1);
    const bool written = writeWhole(volume, "QORBIO.COM", system) == FatResult::Ok;
    Bytes back;
    if (written) {
        zdfuzz::require(readWhole(volume, "QORBIO.COM", back) == FatResult::Ok && back == system,
                        "a file written reads back");
    }
    const bool labelled = volume.setLabel("Fuzz Label") == FatResult::Ok;
    std::string label;
    if (labelled) {
        zdfuzz::require(volume.label(label) == FatResult::Ok && label == "FUZZ LABEL",
                        "the label set is the label read");
    }

    FatVolume again(storage, kKeySectors);
    zdfuzz::require(again.mount() == FatResult::Ok, "a volume written to still mounts");
    readEverything(again);
    if (written) {
        zdfuzz::require(readWhole(again, "QORBIO.COM", back) == FatResult::Ok && back == system,
                        "a file written is on the key");
    }
    if (labelled) {
        zdfuzz::require(again.label(label) == FatResult::Ok && label == "FUZZ LABEL",
                        "the label set is on the key");
    }
    return 0;
}
