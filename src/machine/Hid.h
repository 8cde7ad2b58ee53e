#pragma once
// The machine's HID class services, as the program uses them: open an interface by its path,
// read its attributes, strings and report capabilities, write output reports and wait for input
// reports. Handles of this service are its own; they are closed here, not elsewhere.
#include <cstdint>
#include <string>

#include "machine/Handle.h"

namespace machine {

// The HID device-interface class, as device-interface notifications name it.
inline constexpr const char* kHidClassGuid = "{4D1E55B2-F16F-11CF-88CB-001111000030}";

struct HidAttributes {
    uint16_t vendorId = 0;
    uint16_t productId = 0;
    uint16_t versionNumber = 0;
};

// The capability record of a top-level collection (the fields of the classic structure).
struct HidCaps {
    uint16_t usage = 0;
    uint16_t usagePage = 0;
    uint16_t inputReportByteLength = 0;
    uint16_t outputReportByteLength = 0;
    uint16_t featureReportByteLength = 0;
    uint16_t numberLinkCollectionNodes = 0;
    uint16_t numberInputButtonCaps = 0;
    uint16_t numberInputValueCaps = 0;
    uint16_t numberInputDataIndices = 0;
    uint16_t numberOutputButtonCaps = 0;
    uint16_t numberOutputValueCaps = 0;
    uint16_t numberOutputDataIndices = 0;
    uint16_t numberFeatureButtonCaps = 0;
    uint16_t numberFeatureValueCaps = 0;
    uint16_t numberFeatureDataIndices = 0;
};

// One value capability of a report.
struct HidValueCaps {
    uint16_t usagePage = 0;
    uint8_t reportId = 0;
    uint16_t linkCollection = 0;
    uint16_t usage = 0;
    uint16_t bitSize = 8;
    uint16_t reportCount = 1;
    int32_t logicalMin = 0;
    int32_t logicalMax = 255;
};

enum class HidReportType { Input, Output, Feature };

// Status codes of the capability calls.
constexpr uint32_t kHidpStatusSuccess = 0x00110000;
constexpr uint32_t kHidpStatusInvalidPreparsedData = 0xC0110001;
constexpr uint32_t kHidpStatusBufferTooSmall = 0xC0110007;
constexpr uint32_t kHidpStatusUsageNotFound = 0xC0110004;

// The parsed report descriptor of an open interface, as each implementation keeps it; owned by
// the service until freed.
struct HidPreparsedData {
    virtual ~HidPreparsedData() = default;
};

enum class HidReadResult {
    Completed,  // a report arrived; *got holds its length
    TimedOut,   // nothing arrived in time; nothing was consumed
    Failed,     // the handle is bad or the interface has gone
};

class Hid {
public:
    virtual ~Hid() = default;

    // kInvalidHandle when no interface has that path (or it went away).
    virtual Handle open(const std::string& path) = 0;
    virtual bool close(Handle handle) = 0;

    virtual bool getAttributes(Handle handle, HidAttributes& out) = 0;
    // The embedded strings as UTF-16 code units into a buffer of bufferBytes bytes. A string
    // that does not fit is cut to the units that fit; the terminating zero is written only
    // when there is room for it.
    virtual bool getManufacturerString(Handle handle, char16_t* buffer, uint32_t bufferBytes) = 0;
    virtual bool getProductString(Handle handle, char16_t* buffer, uint32_t bufferBytes) = 0;
    virtual bool getSerialNumberString(Handle handle, char16_t* buffer, uint32_t bufferBytes) = 0;

    // Every successful getPreparsedData is paired with one freePreparsedData.
    virtual bool getPreparsedData(Handle handle, HidPreparsedData** out) = 0;
    virtual bool freePreparsedData(HidPreparsedData* data) = 0;
    virtual uint32_t getCaps(const HidPreparsedData* data, HidCaps& out) = 0;
    // The value capabilities of one report type that match the usage page, link collection and
    // usage (0 matches any). *length is the room in caps on entry and the count on return;
    // kHidpStatusBufferTooSmall when more match than fit (the first *length are returned).
    virtual uint32_t getSpecificValueCaps(HidReportType type, uint16_t usagePage,
                                          uint16_t linkCollection, uint16_t usage,
                                          HidValueCaps* caps, uint16_t* length,
                                          const HidPreparsedData* data) = 0;

    // Writes one output report (report identifier first), synchronously; *written is the
    // number of bytes the interface took.
    virtual bool writeReport(Handle handle, const uint8_t* report, uint32_t length,
                             uint32_t* written) = 0;
    // Takes the next input report (report identifier first), waiting at most timeoutMs scaled
    // milliseconds. A report longer than length is cut.
    virtual HidReadResult readReport(Handle handle, uint8_t* buffer, uint32_t length,
                                     uint32_t timeoutMs, uint32_t* got) = 0;
};

}  // namespace machine
