#pragma once
// The job's target in the headless formatter: what the window shows, on a terminal. Progress
// positions drive the progress bar; the final reports are kept for the tool to tell in the
// application's own words once the run has ended.
#include <cstdint>
#include <mutex>
#include <ostream>
#include <vector>

#include "ProgressBar.h"
#include "bootutility/job/MessageTarget.h"

namespace dkformat {

struct FinalReport {
    bool done = false;
    uint32_t errorCode = 0;  // when not done
};

class ReportPrinter : public bootutility::job::CMessageTarget {
public:
    explicit ReportPrinter(std::ostream& progress) : bar_(progress) {}

    // On the job's worker thread.
    void PostFormatMessage(uint32_t message, uint32_t wParam) override;

    std::vector<FinalReport> Finals() const;

private:
    mutable std::mutex mutex_;
    ProgressBar bar_;  // takes increments
    int position_ = 0;
    std::vector<FinalReport> finals_;
};

}  // namespace dkformat
