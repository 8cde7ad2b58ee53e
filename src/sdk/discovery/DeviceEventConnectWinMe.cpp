/*
 * Implements the Windows Me connection event, which finds its key by probing rather than by a
 * device path. Each pass tries every ASPI host adapter at address "HH:00", writes that address
 * into the record's paths and validates. A valid unit must also match in the registry: under
 * Enum\SCSI, a device key containing the manufacturer or product must hold an instance matching
 * the USBSTOR pattern, and that instance's drive letter value must name one of the record's
 * drives. Helpers keep registry comparisons case-insensitive and firmware text independent of the
 * locale.
 */
#include "sdk/discovery/DeviceEventConnectWinMe.h"

#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "machine/Machine.h"
#include "machine/Storage.h"
#include "sdk/core/DeviceRecord.h"
#include "sdk/core/PlatformInfo.h"
#include "sdk/discovery/DeviceValidation.h"
#include "sdk/support/Log.h"
#include "sdk/transport/SCSIExec.h"
#include "sdk/transport/ScsiExecutorChoice.h"

namespace sdk {

namespace {

constexpr const char* kScsiEnumKey = "Enum\\SCSI";
constexpr const char* kDriveLetterValue = "CurrentDriveLetterAssignment";

// Only ASCII a to z are changed, so the result does not depend on the locale.
char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

// Registry names compare without regard to case.
bool containsText(std::string_view text, std::string_view part) {
    // An empty part is always found; a part longer than the text never is.
    if (part.empty() || part.size() > text.size()) return part.empty();
    for (size_t at = 0; at + part.size() <= text.size(); ++at) {
        size_t i = 0;
        while (i < part.size() && upper(text[at + i]) == upper(part[i])) ++i;
        if (i == part.size()) return true;
    }
    return false;
}

// Upper case, blanks as '_', as the system names the device.
std::string deviceIdText(const std::string& text) {
    std::string out = text;
    // For example, "Data Kite" becomes "DATA_KITE".
    for (char& c : out) c = c == ' ' ? '_' : upper(c);
    return out;
}

// "%.2f" of a firmware number, whatever the process locale.
std::string twoDecimals(double number) {
    // Rounds to hundredths before splitting: 4.3 gives 430, printed as "4.30".
    const auto hundredths = static_cast<long>(number * 100.0 + (number < 0 ? -0.5 : 0.5));
    char text[32];
    std::snprintf(text, sizeof text, "%ld.%02ld", hundredths / 100, hundredths % 100);
    return text;
}

std::vector<std::string> subkeys(machine::Registry& registry, const std::string& path) {
    std::vector<std::string> names;
    machine::RegKey key = 0;
    // When the key cannot be opened, the list is empty; otherwise enumeration stops at the first
    // index that fails.
    if (registry.openKey(machine::kHKeyLocalMachine, path, machine::kKeyRead, &key) !=
        machine::kErrorSuccess)
        return names;
    std::string name;
    for (uint32_t i = 0; registry.enumKey(key, i, &name) == machine::kErrorSuccess; ++i)
        names.push_back(name);
    registry.closeKey(key);
    return names;
}

// The drive letters of an instance key; none when the value cannot be read.
std::optional<std::string> driveLetters(machine::Registry& registry, const std::string& path) {
    machine::RegKey key = 0;
    if (registry.openKey(machine::kHKeyLocalMachine, path, machine::kKeyRead, &key) !=
        machine::kErrorSuccess)
        return std::nullopt;
    char value[64] = {};
    // One byte is held back so the zeroed buffer always ends in a zero; strnlen also bounds the
    // text by the size that was returned.
    uint32_t size = sizeof value - 1;
    uint32_t type = 0;
    const long rc =
        registry.queryValue(key, kDriveLetterValue, &type, reinterpret_cast<uint8_t*>(value), &size);
    registry.closeKey(key);
    if (rc != machine::kErrorSuccess) return std::nullopt;
    return std::string(value, strnlen(value, size));
}

}  // namespace

CDeviceEventConnectWinMe::CDeviceEventConnectWinMe() : CDeviceEventConnectWin(kPlatformTypeWinMe) {
    // Done when the event is made, so TestReady can count host adapters on its first pass.
    if (SCSIExec* aspi = ScsiExecutorChoice::Instance().Executor()) aspi->Prepare();
}

std::unique_ptr<DeviceEvent> CDeviceEventConnectWinMe::Clone() const {
    return std::unique_ptr<DeviceEvent>(new CDeviceEventConnectWinMe(*this));
}

uint32_t CDeviceEventConnectWinMe::HostAdapterCount() {
    SCSIExec* aspi = ScsiExecutorChoice::Instance().Executor();
    return aspi != nullptr ? aspi->HostAdapterCount() : 0;
}

std::string CDeviceEventConnectWinMe::AdapterPath(uint32_t adapter) {
    char path[16];
    // Only the last two decimal digits are kept: adapter 3 gives "03:00" and adapter 123 gives
    // "23:00".
    std::snprintf(path, sizeof path, "%02u:00", adapter % 100);
    return path;
}

std::string CDeviceEventConnectWinMe::InstancePattern(const DeviceRecord& record) {
    bool cdrom = false;
    // The record's lowest drive alone decides CDROM or DISK; a record with no drive gets DISK.
    for (unsigned drive = 0; drive < kDriveCount; ++drive) {
        if (!record.HasDrive(drive)) continue;
        cdrom = machine::current().storage().getDriveType(machine::driveRoot(drive)) ==
                machine::kDriveCdRom;
        break;
    }
    return std::string("USBSTOR&") + (cdrom ? "CDROM" : "DISK") + "&VEN_" +
           deviceIdText(record.Manufacturer()) + "&PROD_" + deviceIdText(record.Product()) +
           "&REV_" + twoDecimals(record.Firmware().number) + "&" + record.Serial() + "&";
}

bool CDeviceEventConnectWinMe::HasDriveLetterOf(const DeviceRecord& record) {
    machine::Registry& registry = machine::current().registry();
    const std::string pattern = InstancePattern(record);
    for (const std::string& device : subkeys(registry, kScsiEnumKey)) {
        // A device key is skipped only when it contains neither the manufacturer nor the product.
        if (!containsText(device, record.Manufacturer()) && !containsText(device, record.Product()))
            continue;
        const std::string devicePath = std::string(kScsiEnumKey) + "\\" + device;
        for (const std::string& instance : subkeys(registry, devicePath)) {
            if (!containsText(instance, pattern)) continue;
            const auto letters = driveLetters(registry, devicePath + "\\" + instance);
            if (!letters) continue;
            // The first instance whose letters could be read decides.
            for (char letter : *letters) {
                const int drive = upper(letter) - 'A';
                if (drive >= 0 && record.HasDrive(static_cast<unsigned>(drive))) return true;
            }
            // If no letter matches, the search ends here without trying other instances or
            // devices.
            return false;
        }
    }
    return false;
}

bool CDeviceEventConnectWinMe::TestReady() {
    DeviceRecord& record = Record();
    const uint32_t adapters = HostAdapterCount();
    for (uint32_t i = 0; i < adapters; ++i) {
        const std::string path = AdapterPath(i);
        // The address goes into path 0 and into the slot of the record's device type, so
        // validation probes this adapter.
        record.SetPath(0, path);
        record.SetPath(record.DeviceType(), path);
        const uint32_t verdict = ValidateDevice(record, Platform());
        if (verdict == kVerdictValid) {
            RIDIDO_LOG(kLogDebug, "CDeviceEventConnectWinMe::TestReady - this seems like a Tessarion");
            if (HasDriveLetterOf(record)) {
                RIDIDO_LOG(kLogDebug,
                           "CDeviceEventConnectWinMe::TestReady - not only this is a Tessarion, it "
                           "has the same drive letter assignment we are looking for - BINGO!");
                return true;
            }
        } else if (verdict == kVerdictInvalid) {
            MarkInvalid();
        }
    }
    // With no executor or no adapters the event is never ready, and it leaves the queue after 250
    // passes.
    return false;
}

}  // namespace sdk
