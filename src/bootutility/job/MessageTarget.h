#pragma once
// Where the format job reports: the main window in the application, a printer in the headless
// formatter. The job only ever posts, from its worker thread, and never waits for the receiver.
#include <cstdint>

namespace bootutility::job {

// The main window's private messages that the job posts (lParam is always 0).
constexpr uint32_t UM_FORMAT_PROGRESS = 0x42E;  // wParam: percent, low 16 bits
constexpr uint32_t UM_FORMAT_DONE = 0x430;
constexpr uint32_t UM_FORMAT_ERROR = 0x431;  // wParam: a FormatErrorCode

// wParam of UM_FORMAT_ERROR.
enum FormatErrorCode : uint32_t {
    kFormatErrorGeneral = 0,          // key gone, format failed, system files not written
    kFormatErrorPrivateZoneOpen = 1,  // a start-up disk asked for while the private zone is open
    kFormatErrorWriteProtected = 2,
    kFormatErrorVolumeInUse = 3,       // the engine could not get the volume to itself
    kFormatErrorRunningFromKey = 4,    // the program was started from the key
    kFormatErrorNotSupported = 5,      // the key's configuration (device flags) forbids a format
};

class CMessageTarget {
public:
    virtual ~CMessageTarget() = default;
    // Called on the job's worker thread; must return without waiting for the receiver.
    virtual void PostFormatMessage(uint32_t message, uint32_t wParam) = 0;
};

}  // namespace bootutility::job
