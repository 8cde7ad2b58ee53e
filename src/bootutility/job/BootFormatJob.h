#pragma once
// The program's format job: CFormatJob with the start-up disk. A bootable run hands the engine
// the DOS boot record (BIN 214) and, once the engine reports success, copies the system files
// and only then sets the label, so that the files are the first entries of the root directory.
#include "bootutility/job/FormatJob.h"

namespace bootutility::job {

class CBootFormatJob final : public CFormatJob {
public:
    static constexpr uint32_t kBootRecordResource = 214;

    CBootFormatJob() = default;
    // Waits for a run in progress before anything of the job goes.
    ~CBootFormatJob() override;

    void OnSuccess() override;

protected:
    void RunBootableFormat() override;

private:
    // Once the key answers again, the system files, then the label (whose result does not
    // count). False when the key does not come back or a file could not be written.
    bool WriteSystemFiles();
};

}  // namespace bootutility::job
