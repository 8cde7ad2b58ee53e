#include "sdk/discovery/DeviceValidatorSCSI.h"

#include <string>

#include "sdk/core/DeviceRecord.h"
#include "sdk/core/FirmwareVersion.h"
#include "sdk/core/PlatformInfo.h"
#include "sdk/discovery/FamilyNames.h"
#include "sdk/transport/DeviceFile.h"
#include "sdk/transport/RunRequest.h"
#include "sdk/transport/SendVendorCommand.h"
#include "sdk/transport/StandardCommands.h"

namespace sdk {

namespace {

constexpr uint8_t kPeripheralCdRom = 5;
constexpr uint8_t kSenseUnitAttention = 6;
constexpr uint32_t kDeviceInfoLength = 40;

struct AcceptedIdentity {
    std::string_view vendor;
    std::string_view product;
};

// Compared by the length of the table's text, so "Kolva" also covers "Kolvanex".
constexpr AcceptedIdentity kAccepted[] = {
    {"Kolva", "Tessarion"},
    {"Brevik", " Flash Drive"},
    {"Oltra", "Storage Unit"},
};

// At most width bytes of text, ending at the first zero.
std::string fieldText(const uint8_t* p, size_t width) {
    size_t n = 0;
    while (n < width && p[n] != 0) ++n;
    return std::string(reinterpret_cast<const char*>(p), n);
}

// INQUIRY pads its texts with blanks; the record keeps them without.
std::string withoutPadding(std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

FirmwareVersion version(const char* text) { return FirmwareVersion::Parse(text); }

struct InquiryData {
    bool ok = false;
    uint8_t peripheral = 0;
    std::string fromVendor;   // the text from the vendor field on (for the prefix rule)
    std::string fromProduct;  // the text from the product field on
    std::string vendor;       // the 8-byte vendor field
    std::string product;      // the 16-byte product field
    std::string revision;     // the 4-byte revision field
};

InquiryData inquire(machine::Handle handle) {
    auto request = MakeInquiry();
    InquiryData d;
    d.ok = RunRequest(handle, *request);
    const uint8_t* r = request->Data();
    d.peripheral = r[0] & 0x1F;
    d.fromVendor = std::string(reinterpret_cast<const char*>(r + 8), kInquiryLength - 8);
    d.fromProduct = std::string(reinterpret_cast<const char*>(r + 16), kInquiryLength - 16);
    d.vendor = fieldText(r + 8, 8);
    d.product = fieldText(r + 16, 16);
    d.revision = fieldText(r + 32, 4);
    return d;
}

// The sense-key byte of a REQUEST SENSE (0 when it was not answered: its reply starts zeroed).
uint8_t senseKey(machine::Handle handle, bool& ok) {
    auto request = MakeRequestSense();
    ok = RunRequest(handle, *request);
    return request->Data()[2];
}

// The early rejections; kVerdictValid when validation may go on.
uint32_t screen(machine::Handle handle, const InquiryData& inquiry, uint32_t platform) {
    const bool revisionOne = !inquiry.revision.empty() && inquiry.revision[0] == '1';
    if (platform <= kPlatformTypeWinMe) {
        if (!inquiry.ok) return kVerdictUndecided;
        return revisionOne ? kVerdictInvalid : kVerdictValid;
    }
    uint8_t key = 0;
    bool refused = !inquiry.ok || revisionOne;
    if (!refused && inquiry.peripheral == kPeripheralCdRom) {
        bool ok = false;
        key = senseKey(handle, ok);
        refused = !ok || key != 0;
    }
    if (!refused) return kVerdictValid;
    return key == 0 ? kVerdictInvalid : kVerdictUndecided;
}

// Below 2.70: the INQUIRY texts decide, the serial comes from vendor command 0x0100.
bool serialFromDeviceInfo(const DeviceRecord& record, DeviceFile& file,
                          const InquiryData& inquiry, std::string& serial) {
    if (!CDeviceValidatorSCSI::IsAcceptedInquiry(inquiry.fromVendor, inquiry.fromProduct))
        return false;
    VendorCommand command(kDeviceInfoLength, kVendorDeviceInfo, kDirectionIn);
    if (!Send(record, file, command)) return false;
    serial = fieldText(command.Data() + 24, kSerialLength);
    return true;
}

// From 2.70 on: the identify reply decides and carries the serial and the firmware version.
uint32_t identify(machine::Handle handle, const FirmwareVersion& revision, std::string& serial,
                  std::string& firmware) {
    auto request = MakeIdentify();
    request->SetDataLength(CDeviceValidatorSCSI::IdentifyLength(revision));
    if (!RunRequest(handle, *request)) return kVerdictInvalid;
    uint8_t* r = request->Data();
    r[13] = r[23] = r[40] = 0;
    const std::string manufacturer = fieldText(r + 4, 9);
    const std::string product = fieldText(r + 14, 9);
    if (manufacturer.rfind("Kolva", 0) != 0 || product != "Tessarion") return kVerdictInvalid;
    serial = fieldText(r + 24, kSerialLength);
    // The firmware text is the reply's last bytes: read within the 47-byte buffer only.
    if (r[41] != 0) firmware = fieldText(r + 41, kIdentifyLength - 41);
    return kVerdictValid;
}

}  // namespace

bool CDeviceValidatorSCSI::IsAcceptedInquiry(std::string_view vendor, std::string_view product) {
    for (const AcceptedIdentity& a : kAccepted) {
        if (vendor.substr(0, a.vendor.size()) == a.vendor &&
            product.substr(0, a.product.size()) == a.product)
            return true;
    }
    return false;
}

uint32_t CDeviceValidatorSCSI::IdentifyLength(const FirmwareVersion& r) {
    if ((r >= version("2.70") && r < version("2.80")) || r == version("4.01")) return 40;
    if (r >= version("3.00") && r < version("4.30")) return 46;
    return kIdentifyLength;
}

uint32_t CDeviceValidatorSCSI::Validate(const ValidationTarget& target, DeviceRecord& record) {
    if (target.volume == nullptr || !target.volume->IsOpen()) return kVerdictUndecided;
    const machine::Handle handle = target.volume->Handle();
    const uint32_t platform = target.platform;
    const InquiryData inquiry = inquire(handle);
    if (const uint32_t early = screen(handle, inquiry, platform); early != kVerdictValid)
        return early;

    const FirmwareVersion revision = FirmwareVersion::Parse(inquiry.revision);
    std::string serial;
    std::string firmware = inquiry.revision;
    if (DiskNamesOnlyItsFamily(revision)) {
        if (!serialFromDeviceInfo(record, *target.volume, inquiry, serial)) return kVerdictInvalid;
    } else {
        if (identify(handle, revision, serial, firmware) != kVerdictValid) return kVerdictInvalid;
        if (FirmwareVersion::Parse(firmware) >= version("4.30")) {
            bool ok = false;
            const uint8_t key = senseKey(handle, ok);
            if (!ok || (inquiry.peripheral == 0 && key == kSenseUnitAttention))
                return kVerdictUndecided;
        }
    }

    record.SetFirmware(FirmwareVersion::Parse(firmware));
    record.SetManufacturer(withoutPadding(inquiry.vendor));
    record.SetProduct(withoutPadding(inquiry.product));
    record.SetSerial(serial);
    record.SetStatus(kStatusConnected);

    const uint32_t type = record.DeviceType();
    if (type != kDeviceTypeCdRom && type != kDeviceTypeRemovable) return kVerdictValid;
    // The volume's drive type must be the unit's, except on 98 SE.
    const bool agrees = (type == kDeviceTypeCdRom) == (inquiry.peripheral == kPeripheralCdRom);
    return platform == kPlatformTypeWin98SE || agrees ? kVerdictValid : kVerdictInvalid;
}

}  // namespace sdk
