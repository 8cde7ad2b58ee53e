#pragma once
// The job's target in the headless formatter: what the window shows, on a terminal. Progress
// positions drive the progress bar; the final reports are kept for the tool to tell in the
// application's own words once the run has ended.
#include <cstdint>
#include <mutex>
#include <ostream>
#include <vector>

#include "ProgressBar.h"
#include "bootutility/job/FormatReport.h"

namespace dkformat {

struct FinalReport {
    bool done = false;
    uint32_t errorCode = 0;  // when not done
};

class ReportPrinter : public bootutility::job::CFormatReportSink {
public:
    explicit ReportPrinter(std::ostream& progress) : bar_(progress) {}

    // On the job's worker thread.
    void FormatProgress(uint16_t percent) override;
    void FormatDone() override;
    void FormatError(bootutility::job::FormatErrorCode code) override;

    std::vector<FinalReport> Finals() const;

private:
    mutable std::mutex mutex_;
    ProgressBar bar_;  // takes increments
    int position_ = 0;
    std::vector<FinalReport> finals_;
};

}  // namespace dkformat
