/*
 * Turns the system's device notifications into queued connection and disconnection events. Start
 * scans the present drives and makes the notification window. Each PumpMessages pass hands at most
 * one message to HandleMessage, which sends HID interface changes, by path, and volume changes, by
 * drive mask, to the On* handlers. Each handler builds a DeviceEvent and passes it to
 * RegisterEvent. Stop, which the destructor also calls, clears the queue and drops the window.
 */
#include "sdk/discovery/DevicePollWinHID.h"

#include <cstring>
#include <vector>

#include "machine/Hid.h"
#include "machine/Machine.h"
#include "machine/Storage.h"
#include "sdk/discovery/DeviceEventConnectWin.h"
#include "sdk/transport/HIDHandleMgr.h"
#include "sdk/core/PlatformInfo.h"
#include "sdk/support/Log.h"

namespace sdk {

namespace {

// One bit per drive index below kDriveCount, with bit 0 for A. HandleMessage ignores a volume
// message whose unit mask sets any higher bit.
constexpr uint32_t kValidDrives = (1u << kDriveCount) - 1;

constexpr uint32_t kDriveStringsLength = 128;

uint32_t driveTypeOf(unsigned drive) {
    return machine::current().storage().getDriveType(machine::driveRoot(drive));
}

// The root texts of the present drives, as GetLogicalDriveStringsA gives them into 128 bytes.
std::vector<std::string> driveRoots() {
    char buffer[kDriveStringsLength] = {};
    const uint32_t length =
        machine::current().storage().getLogicalDriveStrings(kDriveStringsLength, buffer);
    std::vector<std::string> roots;
    // GetLogicalDriveStringsA answers the length it needs when the buffer is too small, so 128 or
    // more means the list did not fit and 0 means the call failed; both give no roots.
    if (length == 0 || length >= kDriveStringsLength) return roots;  // none, or more than fit
    for (const char* p = buffer; *p != '\0'; p += std::strlen(p) + 1) roots.emplace_back(p);
    return roots;
}

// Equal-length texts only, compared with ASCII letters upper-cased on both sides.
bool isHidClass(const std::string& guid) {
    const std::string hid = machine::kHidClassGuid;
    if (guid.size() != hid.size()) return false;
    for (size_t i = 0; i < guid.size(); ++i) {
        auto upper = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; };
        if (upper(guid[i]) != upper(hid[i])) return false;
    }
    return true;
}

}  // namespace

CDevicePollWinHID::CDevicePollWinHID(uint32_t platform) : CDevicePollImpl(platform) {}

CDevicePollWinHID::~CDevicePollWinHID() { Stop(); }

bool CDevicePollWinHID::Start() {
    // The scan runs before the window is made, so drives already present are queued even when
    // Start then fails.
    ScanDrives();
    window_ = machine::current().deviceNotifications().createWindow(kPollWindowClass);
    if (!window_) return false;
    // Without interface notifications registered_ stays false, and Stop skips the unregistration.
    if (PlatformInfo::SupportsDeviceInterfaceNotifications(Platform()))
        registered_ = window_->registerDeviceInterface(machine::kHidClassGuid);
    return true;
}

void CDevicePollWinHID::PumpMessages() {
    if (!window_) return;
    machine::DeviceMessage message;
    if (window_->peekMessage(message)) HandleMessage(message);
}

void CDevicePollWinHID::Stop() {
    // Queued events are dropped first; registered_ is cleared so a second Stop does not unregister
    // again.
    ClearQueue();
    if (window_ && registered_) window_->unregisterDeviceInterface();
    registered_ = false;
    window_.reset();
}

void CDevicePollWinHID::HandleMessage(const machine::DeviceMessage& m) {
    // A resume rescans the drives, so removable and CD-ROM drives present afterwards are queued
    // again as arrivals.
    if (m.message == machine::kWmPowerBroadcast && m.event == machine::kPbtApmResumeSuspend) {
        RIDIDO_LOG(kLogDebug, "System is back from suspend - handle connected devices");
        ScanDrives();
        return;
    }
    if (m.message != machine::kWmDeviceChange) return;
    const bool arrival = m.event == machine::kDbtDeviceArrival;
    if (!arrival && m.event != machine::kDbtDeviceRemoveComplete) return;
    if (m.deviceType == machine::kDbtDevTypDeviceInterface && isHidClass(m.classGuid)) {
        if (arrival) {
            RIDIDO_LOG(kLogDebug, "HID arrival - %s", m.path.c_str());
            OnHidArrival(m.path);
        } else {
            RIDIDO_LOG(kLogDebug, "HID removal - %s", m.path.c_str());
            OnHidRemoval(m.path);
        }
    } else if (m.deviceType == machine::kDbtDevTypVolume && (m.unitMask & ~kValidDrives) == 0) {
        if (arrival) {
            RIDIDO_LOG(kLogDebug, "Volume arrival - %d", static_cast<int>(m.unitMask));
            OnVolumeArrival(m.unitMask);
        } else {
            RIDIDO_LOG(kLogDebug, "Volume removal - %d", static_cast<int>(m.unitMask));
            OnVolumeRemoval(m.unitMask);
        }
    }
}

void CDevicePollWinHID::ScanDrives() {
    for (const std::string& root : driveRoots()) {
        if (root.empty()) continue;
        // Clearing bit 0x20 upper-cases an ASCII letter: 'e' (0x65) becomes 'E' (0x45).
        const char letter = static_cast<char>(root[0] & ~0x20);  // upper case
        if (letter < 'C' || letter > 'Z') continue;              // never A or B
        const uint32_t type = machine::current().storage().getDriveType(root);
        // For "E:\" the arrival mask is 1 << 4 = 0x10.
        if (type == machine::kDriveRemovable || type == machine::kDriveCdRom)
            OnVolumeArrival(1u << (letter - 'A'));
    }
}

void CDevicePollWinHID::OnHidArrival(const std::string& path) {
    // The event is made first so ReadHidIdentity can fill its record; when that fails, nothing is
    // registered.
    std::unique_ptr<DeviceEvent> event = MakeConnectionEvent(Platform());
    event->Record().SetPath(0, path);
    if (!CHIDHandleMgr::Instance().ReadHidIdentity(event->Record())) return;
    RIDIDO_LOG(kLogDebug, "CDevicePollWinHID::deviceArrivel - %s arrived", path.c_str());
    RegisterEvent(*event);
}

void CDevicePollWinHID::OnHidRemoval(const std::string& path) {
    DeviceEvent event(kEventDisconnection);
    event.Record().SetPath(0, path);
    RegisterEvent(event);
}

void CDevicePollWinHID::OnVolumeArrival(uint32_t mask) {
    // Highest index first, one event per set bit: mask 0x14 gives E (0x10), then C (0x04).
    for (int drive = kDriveCount - 1; drive >= 0; --drive) {
        const uint32_t bit = 1u << drive;
        if ((mask & bit) == 0) continue;
        std::unique_ptr<DeviceEvent> event = MakeConnectionEvent(Platform());
        event->Record().SetDriveMask(bit);
        const uint32_t type = driveTypeOf(static_cast<unsigned>(drive));
        // A drive of any other type becomes kDeviceTypeOther.
        event->Record().SetDeviceType(type == machine::kDriveRemovable ? kDeviceTypeRemovable
                                      : type == machine::kDriveCdRom   ? kDeviceTypeCdRom
                                                                       : kDeviceTypeOther);
        RIDIDO_LOG(kLogDebug, "CDevicePollWinHID::deviceArrivel - %d arrived", static_cast<int>(bit));
        RegisterEvent(*event);
    }
}

void CDevicePollWinHID::OnVolumeRemoval(uint32_t mask) {
    for (int drive = kDriveCount - 1; drive >= 0; --drive) {
        const uint32_t bit = 1u << drive;
        if ((mask & bit) == 0) continue;
        // A drive that still answers its type is still there.
        const uint32_t type = driveTypeOf(static_cast<unsigned>(drive));
        // So mask 0x10 yields no event while E still reads as removable.
        if (type != machine::kDriveNoRootDir && type != machine::kDriveUnknown) continue;
        DeviceEvent event(kEventDisconnection);
        event.Record().SetDriveMask(bit);
        RIDIDO_LOG(kLogDebug, "CDevicePollWinHID::deviceRemoval - %d removed", static_cast<int>(bit));
        RegisterEvent(event);
    }
}

}  // namespace sdk
