#pragma once
// Everything that makes one simulated key different from another. The defaults describe a
// 128 MB key with firmware 4.30 (the Part of the reply each field feeds is listed in REPLIES.md).
#include <cstdint>
#include <string>

namespace machine::sim {

// The flexible disk page's geometry; zeros are allowed (some keys answer them).
struct KeyGeometry {
    uint8_t heads = 16;
    uint8_t sectorsPerTrack = 63;
    uint16_t cylinders = 248;
};

// The two words of the device status reply (vendor command 0x0360).
struct DeviceStatusWords {
    uint32_t state = 0;  // offset 0: 1 and 2 forbid a format
    uint32_t bits = 0;   // offset 4: bits 8-15 and 16-23 are the flags read
};

struct KeySettings {
    // The public area: what READ CAPACITY reports and READ/WRITE may address. 0: no medium.
    uint32_t sectorCount = 250000;
    KeyGeometry geometry;
    // Firmware version text, 4 characters and an optional suffix ("4.30", "2.51", "4.30A").
    // The INQUIRY revision is its first four characters; the identify reply carries all of it.
    std::string firmware = "4.30";
    // 16 characters (a shorter one is zero-padded in the replies, a longer one cut).
    std::string serial = "DK0123456789ABCD";
    // INQUIRY texts (8 and 16 characters, blank-padded as SCSI pads them). Empty: the firmware
    // decides, and the key's USB strings name the product (KeyIdentity.h).
    std::string inquiryVendor;
    std::string inquiryProduct;
    // Identify and device-information texts (up to 9 characters each, zero-padded).
    std::string identifyManufacturer = "Kolvanex";
    std::string identifyProduct = "Tessarion";
    // INQUIRY peripheral device type: 0 direct access, 5 CD-ROM.
    uint8_t peripheralType = 0;
    // The private zone, beyond the public area: DepositAreaInfo reports
    // total = sectorCount + reservedSectors and reserved = reservedSectors.
    uint32_t reservedSectors = 0;
    bool privateZoneOpen = false;
    bool writeProtected = false;
    DeviceStatusWords deviceStatus;
    // After FormatDone the key is not ready for this long (scaled milliseconds, os clock). A
    // second is a key that remounts promptly: well inside the job's wait for it after FormatDone.
    uint32_t notReadyMsAfterFormatDone = 1000;
};

}  // namespace machine::sim
