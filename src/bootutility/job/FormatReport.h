#pragma once
// Where the format job reports: the main window in the application (which turns each report
// into its own window message), a printer in the headless formatter. The job only ever reports
// from its worker thread, and never waits for the receiver.
#include <cstdint>

namespace bootutility::job {

// Why a run failed.
enum FormatErrorCode : uint32_t {
    kFormatErrorGeneral = 0,          // key gone, format failed, system files not written
    kFormatErrorPrivateZoneOpen = 1,  // a start-up disk asked for while the private zone is open
    kFormatErrorWriteProtected = 2,
    kFormatErrorVolumeInUse = 3,       // the engine could not get the volume to itself
    kFormatErrorRunningFromKey = 4,    // the program was started from the key
    kFormatErrorNotSupported = 5,      // the key's configuration (device flags) forbids a format
};

class CFormatReportSink {
public:
    virtual ~CFormatReportSink() = default;
    // All called on the job's worker thread; each must return without waiting for the receiver.
    // The bar's position, 0 to 100.
    virtual void FormatProgress(uint16_t percent) = 0;
    // The run's one outcome: Done or Error, once, when the run has ended.
    virtual void FormatDone() = 0;
    virtual void FormatError(FormatErrorCode code) = 0;
};

}  // namespace bootutility::job
