/*
 * Implements the connection event that waits until a newly announced key is ready. TestReady
 * validates the key on each pass until ValidateDevice says valid, and marks the event invalid on
 * an invalid verdict. It then lets the event execute once the key is known to SeenKeys, its time
 * limit has passed, or its count of passes plus merges has reached the required number; a key not
 * yet known is then remembered. Merges restart the clock and can double the time base.
 */
#include "sdk/discovery/DeviceEventConnectWin.h"

#include "os/Clock.h"
#include "sdk/core/Facade.h"
#include "sdk/discovery/DeviceEventConnectWinMe.h"
#include "sdk/discovery/DeviceValidation.h"
#include "sdk/discovery/FamilyNames.h"
#include "sdk/core/PlatformInfo.h"
#include "sdk/core/RawDiskAccess.h"
#include "sdk/discovery/SeenKeys.h"
#include "sdk/discovery/ZAVADOV.h"
#include "sdk/support/Log.h"

namespace sdk {

namespace {

// The record's drives as root texts ("E:\F:\"), for the log lines.
std::string driveList(DeviceRecord& record) {
    char text[4 * kDriveCount + 1] = {};
    uint32_t length = sizeof text;
    if (GetDriveLetters(DeviceHandle(&record), text, &length) != kResultSuccess) return {};
    return text;
}

uint32_t elapsedSince(uint32_t start) {
    // The tick difference is read as signed so that a counter wrap still gives the short real
    // interval: a start of 0xFFFFFFF0 and a now of 0x10 give 32 ms. A negative difference is
    // turned into its magnitude.
    const auto difference = static_cast<int32_t>(os::tickCount() - start);
    return difference < 0 ? static_cast<uint32_t>(-static_cast<int64_t>(difference))
                          : static_cast<uint32_t>(difference);
}

}  // namespace

CDeviceEventConnectWin::CDeviceEventConnectWin(uint32_t platform)
    : CDeviceEventConnectWin(platform, PlatformBase(platform)) {}

CDeviceEventConnectWin::CDeviceEventConnectWin(uint32_t platform, uint32_t base)
    : DeviceEvent(kEventConnection),
      platform_(platform),
      startTick_(os::tickCount()),
      base_(base),
      validation_(kVerdictUndecided) {}

// Platforms not listed here, Windows Me included, get 0 like 98. A base of 0 makes every limit 0,
// so the elapsed test passes on the first pass.
uint32_t CDeviceEventConnectWin::PlatformBase(uint32_t platform) {
    switch (platform) {
        case kPlatformTypeWin98:
        case kPlatformTypeWin98SE:
            return 0;
        case kPlatformTypeWin2000Sp12:
        case kPlatformTypeWin2000:
            return 6;
        case kPlatformTypeWinXP:
            return 8;
        default:
            return 0;
    }
}

// For example, an XP removable disk gets 8 × 1500 = 12000 ms, and 24000 once a merge has doubled
// the base. Unlisted types get the bare base.
uint32_t CDeviceEventConnectWin::TimeLimit() const {
    switch (Record().DeviceType()) {
        case kDeviceTypeCdRom:
            return base_ * 750;
        case kDeviceTypeHid:
            return base_ * 1000;
        case kDeviceTypeRemovable:
            return base_ * 1500;
        default:
            return base_;
    }
}

// Compared with Count(), which rises once per Process pass and once per accepted merge.
uint32_t CDeviceEventConnectWin::RequiredCount() const {
    const uint32_t type = Record().DeviceType();
    return (type == kDeviceTypeCdRom || type == kDeviceTypeHid) ? 2 : 4;
}

void CDeviceEventConnectWin::Merge(const DeviceEvent& other) {
    // A second connection notice before the first pass tells nothing new.
    if (Count() == 0 && other.IsConnection()) return;
    DeviceEvent::Merge(other);
}

void CDeviceEventConnectWin::OnMerge() {
    startTick_ = os::tickCount();
    // The base doubles only when a merge brings the count to exactly 2, so an early repeat notice
    // buys one doubled limit.
    if (Count() == 2) base_ *= 2;
}

bool CDeviceEventConnectWin::TestReady() {
    DeviceRecord& record = Record();
    const uint32_t elapsed = elapsedSince(startTick_);
    const uint32_t limit = TimeLimit();
    const uint32_t required = RequiredCount();
    if (SeenKeys::IsKnown(record)) {
        validation_ = kVerdictUndecided;
        RIDIDO_LOG(kLogDebug, "CDeviceEventConnectWin::TestReady - %s, ready due to registry",
                   driveList(record).c_str());
    } else if (elapsed >= limit) {
        validation_ = kVerdictUndecided;
    } else if (Count() >= required) {
        validation_ = kVerdictUndecided;
        RIDIDO_LOG(kLogDebug, "CDeviceEventConnectWin::TestReady - %s ready due to counter",
                   driveList(record).c_str());
    }
    // Validated again right before it may execute: the key may have changed meanwhile.
    if (validation_ != kVerdictValid) validation_ = ValidateDevice(record, platform_);
    if (validation_ != kVerdictValid) {
        if (validation_ == kVerdictInvalid) {
            RIDIDO_LOG(kLogDebug, "CDeviceEventConnectWin::TestReady - %s invalid device",
                       driveList(record).c_str());
            MarkInvalid();
        }
        return false;
    }
    // While it waits for its interface, the event stays queued and its passes still count.
    if (AwaitsItsInterface(record, elapsed < limit)) return false;
    bool known = true;
    // A removable disk without raw disk access skips the SeenKeys check: it executes as soon as it
    // validates and is never remembered. Other keys unknown to SeenKeys wait for the limit or the
    // count.
    if (HasRawDiskAccess() || record.DeviceType() != kDeviceTypeRemovable) {
        known = SeenKeys::IsKnown(record);
        if (!known && elapsed < limit && Count() < required) return false;
    }
    if (!known) {
        RIDIDO_LOG(kLogDebug,
                   "CDeviceEventConnectWin::TestReady - writing device info into the registry, "
                   "%d events received",
                   static_cast<int>(Count()));
        SeenKeys::Remember(record);
    }
    return true;
}

// A disk that names only its flash family waits, within its time limit, for the key's interface:
// the key is then first known by the names it is sold under, which its record keeps when the disk
// joins it. Where no interface is ever announced, or none comes in time, the disk goes alone.
bool CDeviceEventConnectWin::AwaitsItsInterface(const DeviceRecord& record, bool inTime) const {
    if (!inTime || !NamedOnlyByItsFamily(record)) return false;
    if (!PlatformInfo::SupportsDeviceInterfaceNotifications(platform_)) return false;
    const ZAVADOV* registry = ZAVADOV::InstanceIfCreated();
    // It keeps waiting while ZAVADOV has not been made or holds no key with this serial.
    return registry == nullptr || !registry->Holds(record.Serial());
}

std::unique_ptr<DeviceEvent> CDeviceEventConnectWin::Clone() const {
    return std::unique_ptr<DeviceEvent>(new CDeviceEventConnectWin(*this));
}

std::unique_ptr<DeviceEvent> MakeConnectionEvent(uint32_t platform) {
    // Windows Me gets its own subclass; every other value, including unknown platforms, gets this
    // class.
    if (platform == kPlatformTypeWinMe) return std::make_unique<CDeviceEventConnectWinMe>();
    return std::make_unique<CDeviceEventConnectWin>(platform);
}

}  // namespace sdk
