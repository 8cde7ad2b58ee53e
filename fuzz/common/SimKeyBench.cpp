/*
 * Builds one simulated PC per input and feeds the key's replies from that input. The constructor
 * reads the first byte to pick a key variant and the second as the failing command, installs the
 * machine, attaches the key at E:, and hooks the reply script into the key's SCSI replies.
 * ReplyScript keeps a cursor over the rest of the input, or, while recording, writes each reply
 * out in the script's own form. The destructor unhooks the script before it clears the SDK's
 * process objects. WriteSeedsIfAsked records one run per variant and writes each as a seed.
 */
#include "common/SimKeyBench.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "machine/Machine.h"
#include "machine/sim/storage/KeyAttachment.h"
#include "machine/sim/storage/SimStorageStack.h"
#include "os/Clock.h"
#include "os/PrivateSpace.h"
#include "sdk/core/FirmwareVersion.h"
#include "sdk/core/PlatformInfo.h"
#include "sdk/support/Singleton.h"
#include "sdk/transport/HIDHandleMgr.h"
#include "sdk/transport/HidReportChannel.h"

namespace zdfuzz {

using machine::sim::Family;
using machine::sim::KeySettings;

void ReplyScript::apply(std::span<uint8_t> reply) {
    if (recording) {
        // The length is one byte, so a reply is recorded only up to 255 bytes: a 300-byte reply
        // records 255 and then its first 255 bytes.
        const size_t n = std::min<size_t>(reply.size(), 255);
        recording->push_back(static_cast<uint8_t>(n));
        recording->insert(recording->end(), reply.begin(), reply.begin() + static_cast<long>(n));
        return;
    }
    // Once the script is used up, the reply stays as the key made it.
    if (at_ >= size_) return;
    // The length is capped by what follows the length byte: with 5 bytes left and a length byte of
    // 10, only 4 are taken. The cursor moves past the whole entry even when the reply is shorter,
    // so the extra bytes are dropped.
    const size_t length = std::min<size_t>(data_[at_], size_ - at_ - 1);
    ++at_;
    std::copy_n(data_ + at_, std::min(length, reply.size()), reply.begin());
    at_ += length;
}

void ReplyScript::apply(std::vector<uint8_t>& report) {
    // Recording, or a finished script, goes through the span overload, so the report keeps the
    // length the key gave it.
    if (recording || at_ >= size_) {
        apply(std::span(report));
        return;
    }
    // A report may come shorter or longer than the protocol's: the entry is the whole report.
    const size_t length = std::min<size_t>(data_[at_], size_ - at_ - 1);
    ++at_;
    // The report takes the entry's length, so a length byte of 0 leaves it empty.
    report.assign(data_ + at_, data_ + at_ + length);
    at_ += length;
}

namespace {

KeySettings withFirmware(const char* firmware) {
    KeySettings s;
    s.firmware = firmware;
    s.sectorCount = 8192;
    return s;
}

// The order sets the variant index that input byte 0 and the seed file names refer to. There are
// 12 entries, so a first byte of 13 picks index 1, firmware 2.50 on XP.
std::vector<KeyVariant> makeVariants() {
    std::vector<KeyVariant> v;
    for (const char* fw : {"2.01", "2.50", "2.53", "2.70", "3.00", "4.20", "4.30", "4.30A"})
        v.push_back({Family::WinXP, withFirmware(fw)});
    KeySettings other = withFirmware("2.53");
    other.inquiryVendor = "Other";
    other.inquiryProduct = "Stick";
    v.push_back({Family::WinXP, other});
    KeySettings cd = withFirmware("4.30");
    cd.peripheralType = 5;
    v.push_back({Family::WinXP, cd});
    KeySettings zone = withFirmware("4.30");
    zone.reservedSectors = 2048;
    zone.deviceStatus = {1, 0x00010100};
    v.push_back({Family::WinXP, zone});
    v.push_back({Family::Win2000Sp3, withFirmware("2.70")});
    return v;
}

}  // namespace

const std::vector<KeyVariant>& KeyVariants() {
    static const std::vector<KeyVariant> variants = makeVariants();
    return variants;
}

void StartFuzzing() {
    // The static initialiser runs this set-up once per process, however many benches are built.
    static const bool started = [] {
        os::setTimeScale(0.0001);
        os::enterPrivateSpace(std::filesystem::temp_directory_path() /
                              ("zd-fuzz-" + std::to_string(getpid())));
        if (std::getenv("ZD_FUZZ_VERBOSE") == nullptr) os::setDebugOutputHook([](std::string_view) {});
        sdk::SetHidReportTrace([](std::string_view) {});
        return true;
    }();
    (void)started;
}

SimKeyBench::SimKeyBench(const uint8_t* data, size_t size, std::vector<uint8_t>* recording,
                         Replies replies)
    : script_(data + 2, size - 2) {
    StartFuzzing();
    script_.recording = recording;
    const KeyVariant& variant = KeyVariants()[data[0] % KeyVariants().size()];
    pc_ = machine::sim::SimMachine::install(variant.family);
    key_ = std::make_shared<machine::sim::SimKey>(variant.settings);
    if (replies == Replies::Scsi) {
        // In HID mode the script is left unhooked here; the fuzzer gives it to the HID interface
        // instead.
        key_->rewriteReplies([this](std::span<const uint8_t>, std::span<uint8_t> reply) { script_.apply(reply); });
    }
    if (data[1] != 0) key_->failCommand(data[1]);
    keyId_ = pc_->storageStack().attachKey(machine::sim::KeyAttachment::removable('E', key_));
}

SimKeyBench::~SimKeyBench() {
    // Whatever of the key the process still holds no longer reaches the script.
    key_->rewriteReplies({});
    key_->goAway();
    // The SDK's process objects as SDK fini leaves them (the bench never starts discovery, whose
    // poll thread would ask the key on its own): no cached handle or executor of this PC stays.
    if (sdk::CHIDHandleMgr* manager = sdk::CHIDHandleMgr::InstanceIfCreated()) {
        manager->ReleaseMutexes();
        manager->CloseAll();
    }
    sdk::DestroySingletons();
    machine::setCurrent(nullptr);
}

uint32_t SimKeyBench::Platform() const { return sdk::PlatformInfo::Instance().PlatformType(); }

sdk::DeviceRecord SimKeyBench::VolumeRecord() const {
    sdk::DeviceRecord r;
    // E: is bit 4, so the mask is 0x10.
    r.SetDriveMask(1u << ('E' - 'A'));
    r.SetDeviceType(sdk::kDeviceTypeRemovable);
    return r;
}

sdk::DeviceRecord SimKeyBench::KeyRecord() const {
    sdk::DeviceRecord r;
    r.SetDeviceType(sdk::kDeviceTypeRemovable);
    r.SetStatus(sdk::kStatusConnected);
    r.SetFirmware(sdk::FirmwareVersion::Parse(key_->settings().firmware));
    for (char letter : pc_->storageStack().driveLettersOf(keyId_)) r.SetDrive(static_cast<unsigned>(letter - 'A'));
    if (pc_->description().family == Family::WinMe) {
        const std::string address = pc_->storageStack().devicePathOf(keyId_);
        r.SetPath(0, address);
        r.SetPath(sdk::kDeviceTypeRemovable, address);
    }
    return r;
}

void WriteSeedsIfAsked(BenchRun run) {
    const char* folder = std::getenv("ZD_FUZZ_WRITE_SEEDS");
    if (folder == nullptr) return;
    std::filesystem::create_directories(folder);
    for (size_t i = 0; i < KeyVariants().size(); ++i) {
        // Variant i with no failing command and an empty script, so the key answers every command
        // on its own. The recorded input starts with this same head, so the seed replays the run.
        const uint8_t head[] = {static_cast<uint8_t>(i), 0};
        std::vector<uint8_t> input(head, head + 2);
        run(head, sizeof head, &input);
        std::ofstream out(std::filesystem::path(folder) / ("key-" + std::to_string(i)), std::ios::binary);
        out.write(reinterpret_cast<const char*>(input.data()), static_cast<std::streamsize>(input.size()));
    }
    // Ending here means libFuzzer never starts fuzzing after the seeds are written.
    std::exit(0);
}

}  // namespace zdfuzz
