/*
 * Turns the job's absolute percent positions into the increments the bar takes. The mutex guards
 * every member, because the callbacks come from the worker thread while Finals may be read from
 * elsewhere.
 */
#include "ReportPrinter.h"

#include <algorithm>

namespace dkformat {

using namespace bootutility::job;

void ReportPrinter::FormatProgress(uint16_t percent) {
    std::lock_guard lock(mutex_);
    const int position = percent;
    // Repeated or falling positions send nothing. For example, 30, 25, 40 sends 30 and then 10.
    if (position > position_) bar_.OnProgress(position - position_);
    position_ = std::max(position_, position);
}

void ReportPrinter::FormatDone() {
    std::lock_guard lock(mutex_);
    bar_.OnSuccess();
    finals_.push_back({true, 0});
}

void ReportPrinter::FormatError(FormatErrorCode code) {
    std::lock_guard lock(mutex_);
    bar_.OnError(code, "");
    finals_.push_back({false, code});
}

std::vector<FinalReport> ReportPrinter::Finals() const {
    std::lock_guard lock(mutex_);
    return finals_;
}

}  // namespace dkformat
