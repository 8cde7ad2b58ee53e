/*
 * Gives the HID-only volume checks a record's first drive root and that volume's information from
 * the current machine's storage, retrying while a volume is still being mounted.
 */
#include "sdk/discovery/VolumeRoot.h"

#include "machine/Machine.h"
#include "os/Clock.h"
#include "sdk/core/DeviceRecord.h"
#include "sdk/core/Facade.h"

namespace sdk {

namespace {

constexpr int kVolumeInformationAttempts = 3;
constexpr uint32_t kVolumeInformationPauseMs = 100;

}  // namespace

std::optional<std::string> FirstRoot(DeviceRecord& record) {
    // Room for four characters per drive plus a terminator; only the first three, such as "E:\",
    // are returned.
    char text[4 * kDriveCount + 1] = {};
    uint32_t length = sizeof text;
    if (GetDriveLetters(DeviceHandle(&record), text, &length) != kResultSuccess) return std::nullopt;
    return std::string(text, 3);
}

bool ReadVolumeInformation(const std::string& root, machine::VolumeInformation& out) {
    machine::Storage& storage = machine::current().storage();
    for (int attempt = 0; attempt < kVolumeInformationAttempts; ++attempt) {
        // The pause comes only between attempts, so a volume that never answers costs two pauses
        // of 100 ms.
        if (attempt > 0) os::sleepMs(kVolumeInformationPauseMs);
        if (storage.getVolumeInformation(root, out)) return true;
    }
    return false;
}

}  // namespace sdk
