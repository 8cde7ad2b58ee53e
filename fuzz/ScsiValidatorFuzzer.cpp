// The SCSI validator of a key's volume fed arbitrary INQUIRY, identify, REQUEST SENSE and vendor
// replies (the input's form: common/SimKeyBench.h). Whatever the key answers, the verdict is one
// of the three, and a key taken as valid has its record filled.
#include <cstdint>

#include "common/FuzzCheck.h"
#include "common/SimKeyBench.h"
#include "sdk/core/Verdict.h"
#include "sdk/discovery/DeviceValidation.h"

namespace {

void run(const uint8_t* data, size_t size, std::vector<uint8_t>* recording) {
    zdfuzz::SimKeyBench bench(data, size, recording, zdfuzz::Replies::Scsi);
    for (int attempt = 0; attempt < 2; ++attempt) {  // Windows 98 asks again after a failure
        sdk::DeviceRecord record = bench.VolumeRecord();
        const uint32_t verdict = sdk::ValidateDevice(record, bench.Platform());
        zdfuzz::require(verdict == sdk::kVerdictValid || verdict == sdk::kVerdictInvalid ||
                            verdict == sdk::kVerdictUndecided,
                        "a verdict is valid, invalid or undecided");
        if (verdict == sdk::kVerdictValid) {
            zdfuzz::require(record.Status() == sdk::kStatusConnected, "a valid key is connected");
            zdfuzz::require(record.Serial().size() <= 16, "a serial is 16 characters at most");
        }
        if (verdict != sdk::kVerdictUndecided) break;
    }
}

}  // namespace

ZD_BENCH_FUZZER(run)
