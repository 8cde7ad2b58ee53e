/*
 * Validates a CD-ROM volume without raw access. The volume needs a root and readable volume
 * information. The serial file in its root must then hold three consecutive fixed-width fields,
 * which become the record's identity with status connected. The record changes only on a valid
 * verdict.
 */
#include "sdk/discovery/DeviceValidatorCD.h"

#include <string>

#include "machine/Machine.h"
#include "sdk/core/DeviceRecord.h"
#include "sdk/core/FirmwareVersion.h"
#include "sdk/discovery/VolumeRoot.h"
#include "sdk/support/Log.h"

namespace sdk {

namespace {

constexpr const char* kSerialFileName = "serial";
constexpr const char* kCdFirmware = "1.11";

// One fixed-width field of the file, all its bytes, padding included: the registry knows a key
// by its serial's full 16 characters. False when the file ends first.
bool readField(machine::Files& files, machine::Handle file, uint32_t width, std::string& out) {
    std::string field(width, '\0');
    uint32_t got = 0;
    // readFile may return fewer bytes than asked: a 16-byte field read as 10 and then 6 bytes
    // completes, while 0 bytes means end of file.
    while (got < width) {
        uint32_t n = 0;
        if (!files.readFile(file, reinterpret_cast<uint8_t*>(field.data()) + got, width - got, &n) ||
            n == 0)
            return false;
        got += n;
    }
    out = field;
    return true;
}

}  // namespace

uint32_t CDeviceValidatorCD::Validate(const ValidationTarget& /*target*/, DeviceRecord& record) {
    const auto root = FirstRoot(record);
    if (!root) return kVerdictUndecided;
    machine::VolumeInformation information;
    if (!ReadVolumeInformation(*root, information)) return kVerdictInvalid;

    machine::Files& files = machine::current().files();
    // The root is joined to the file name directly, so it must end with its separator.
    const machine::Handle file = files.openFileForReading(*root + kSerialFileName);
    if (file == machine::kInvalidHandle) return kVerdictInvalid;
    std::string serial, manufacturer, product;
    const bool complete = readField(files, file, kSerialLength, serial) &&
                          readField(files, file, kManufacturerLength, manufacturer) &&
                          readField(files, file, kProductLength, product);
    // Closed before the completeness check, so a short file does not leave the handle open.
    files.closeFile(file);
    if (!complete) return kVerdictInvalid;

    RIDIDO_LOG(kLogDebug, "CDeviceValidatorCD - device %s validation ok", serial.c_str());
    record.SetSerial(serial);
    record.SetManufacturer(manufacturer);
    record.SetProduct(product);
    record.SetStatus(kStatusConnected);
    record.SetFirmware(FirmwareVersion::Parse(kCdFirmware));
    return kVerdictValid;
}

}  // namespace sdk
