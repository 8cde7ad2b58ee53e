/*
 * Builds the bytes the simulated key sends back for each command, taking everything from a
 * KeySettings value and keeping no state of its own. The SCSI replies write big-endian fields,
 * while the deposit-area and vendor word replies write little-endian ones. Every text field goes
 * through putText, which pads or cuts the text to the field's width. The identify reply and the
 * device-information vendor reply share one layout, and identifyLength cuts that layout to a
 * length chosen from the firmware number parsed by firmwareHundredths.
 */
#include "machine/sim/key/KeyReplies.h"

#include <algorithm>
#include <string>

#include "machine/sim/key/ByteOrder.h"
#include "machine/sim/key/KeyIdentity.h"
#include "machine/sim/key/ScsiTypes.h"

namespace machine::sim {

namespace {

constexpr size_t kInquiryLength = 96;
constexpr size_t kIdentifyLength = 47;
constexpr size_t kDeviceInfoLength = 40;

// Copies text into a field of width bytes, padded with pad; a longer text is cut.
void putText(Reply& r, size_t offset, size_t width, std::string_view text, uint8_t pad) {
    // offset + width must lie within r, because no bounds check is made.
    for (size_t i = 0; i < width; ++i) {
        r[offset + i] = i < text.size() ? static_cast<uint8_t>(text[i]) : pad;
    }
}

// Manufacturer at 4, product at 14, serial at 24, version text at 41, each followed by a zero
// byte, behind a big-endian count of the bytes that follow the count.
Reply deviceInformationBlock(const KeySettings& s, size_t length) {
    // The full layout is always built at 47 bytes and then resized, so a shorter length drops the
    // tail. At 40 bytes the version text at offset 41 is lost, and at 46 bytes only its zero
    // terminator at 46 is lost.
    Reply r(kIdentifyLength, 0);
    // The count excludes itself, so a 40-byte block carries 36.
    putBe32(r.data(), static_cast<uint32_t>(length - 4));
    putText(r, 4, 9, s.identifyManufacturer, 0);
    putText(r, 14, 9, s.identifyProduct, 0);
    putText(r, 24, 16, s.serial, 0);
    putText(r, 41, 5, s.firmware, 0);
    r.resize(length);
    return r;
}

// Some examples: "2.75" gives 275 and 40 bytes, "4.01" gives 40, "3.50" gives 46 and "4.30" gives
// 47. A text with no leading number counts as 0 and gets 47.
size_t identifyLength(const KeySettings& s) {
    const uint32_t v = firmwareHundredths(s.firmware).value_or(0);
    if ((v >= 270 && v < 280) || v == 401) return 40;
    if (v >= 300 && v < 430) return 46;
    return 47;
}

Reply depositAreaInfo(const KeySettings& s) {
    Reply r(20, 0);
    // The sum is taken in 64 bits so it cannot wrap, then clamped to UINT32_MAX. For example,
    // 250000 sectors plus 1000 reserved report 251000. Bytes 0-3 and 16-19 stay zero.
    const uint64_t total = uint64_t{s.sectorCount} + s.reservedSectors;
    putLe32(r.data() + 4, static_cast<uint32_t>(std::min<uint64_t>(total, UINT32_MAX)));
    putLe32(r.data() + 8, s.reservedSectors);
    putLe32(r.data() + 12, s.privateZoneOpen ? 1 : 0);
    return r;
}

}  // namespace

std::optional<uint32_t> firmwareHundredths(std::string_view text) {
    // Only the first four characters count, so "4.30A" reads as 430 and "12.5" reads as 1250.
    text = text.substr(0, std::min<size_t>(text.size(), 4));
    uint32_t whole = 0;
    size_t i = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        whole = whole * 10 + static_cast<uint32_t>(text[i] - '0');
    }
    if (i == 0) return std::nullopt;
    uint32_t fraction = 0;
    uint32_t scale = 10;
    if (i < text.size() && text[i] == '.') {
        // scale runs 10, 1, 0, so at most two fraction digits count: "4.3" adds 30, and "4.30"
        // adds 30 + 0.
        for (++i; i < text.size() && scale > 0 && text[i] >= '0' && text[i] <= '9'; ++i) {
            fraction += static_cast<uint32_t>(text[i] - '0') * scale;
            scale /= 10;
        }
    }
    return whole * 100 + fraction;
}

Reply inquiryReply(const KeySettings& s) {
    Reply r(kInquiryLength, 0);
    r[0] = s.peripheralType & 0x1F;
    r[1] = 0x80;  // removable medium
    r[2] = 0x02;  // SCSI-2
    r[3] = 0x02;  // response data format
    // This byte holds the count of the bytes after byte 4, which is 91 here.
    r[4] = static_cast<uint8_t>(kInquiryLength - 5);
    putText(r, 8, 8, inquiryVendorOf(s), ' ');
    putText(r, 16, 16, inquiryProductOf(s), ' ');
    // Only the first four characters of the firmware text fit the revision field.
    putText(r, 32, 4, s.firmware, ' ');
    return r;
}

Reply readCapacityReply(const KeySettings& s) {
    Reply r(8, 0);
    // The reply holds the last addressable LBA, then the block length.
    putBe32(r.data(), s.sectorCount - 1);
    putBe32(r.data() + 4, 512);
    return r;
}

Reply flexibleDiskPageReply(const KeySettings& s, uint8_t pageControl) {
    Reply r(40, 0);
    putBe16(r.data(), static_cast<uint16_t>(r.size() - 2));  // mode data length
    r[3] = s.writeProtected ? 0x80 : 0x00;                   // WP bit
    uint8_t* page = r.data() + 8;
    page[0] = scsi::kFlexibleDiskPage;
    // The page length is 30, so the 8-byte header, the 2 page bytes and the 30-byte page fill the
    // 40-byte reply.
    page[1] = 0x1E;
    // For page control 1, the header, page code and page length are still sent, with every page
    // field left at zero.
    if (pageControl == 1) return r;  // nothing in this page can be changed
    putBe16(page + 2, 5000);         // transfer rate, kbit/s
    page[4] = s.geometry.heads;
    page[5] = s.geometry.sectorsPerTrack;
    putBe16(page + 6, 512);
    putBe16(page + 8, s.geometry.cylinders);
    return r;
}

Reply identifyReply(const KeySettings& s) { return deviceInformationBlock(s, identifyLength(s)); }

std::optional<Reply> vendorReply(uint16_t code, const KeySettings& s) {
    switch (code) {
        case vendor::kFirmwareVersion: {
            Reply r(4, 0);
            putText(r, 0, 4, s.firmware, 0);
            return r;
        }
        case vendor::kDepositAreaInfo:
            return depositAreaInfo(s);
        case vendor::kFeatureFlags: {
            Reply r(16, 0);
            // Bit 1 of the word at offset 8 mirrors write protection.
            putLe32(r.data() + 8, s.writeProtected ? 0x2 : 0x0);
            return r;
        }
        case vendor::kDeviceInfo:
            return deviceInformationBlock(s, kDeviceInfoLength);
        case vendor::kDeviceStatus: {
            Reply r(32, 0);
            putLe32(r.data(), s.deviceStatus.state);
            putLe32(r.data() + 4, s.deviceStatus.bits);
            return r;
        }
        // kFormatDone and kEndSecureSession end up here: isVendorCode accepts them, but they have
        // no data phase.
        default:
            return std::nullopt;
    }
}

bool isVendorCode(uint16_t code) {
    switch (code) {
        case vendor::kFirmwareVersion:
        case vendor::kDepositAreaInfo:
        case vendor::kFormatDone:
        case vendor::kFeatureFlags:
        case vendor::kDeviceInfo:
        case vendor::kEndSecureSession:
        case vendor::kDeviceStatus:
            return true;
        default:
            return false;
    }
}

}  // namespace machine::sim
