#include "ReportPrinter.h"

namespace dkformat {

using namespace bootutility::job;

void ReportPrinter::PostFormatMessage(uint32_t message, uint32_t wParam) {
    std::lock_guard lock(mutex_);
    switch (message) {
        case UM_FORMAT_PROGRESS: {
            const int position = static_cast<int>(wParam & 0xFFFF);
            if (position > position_) bar_.OnProgress(position - position_);
            position_ = std::max(position_, position);
            break;
        }
        case UM_FORMAT_DONE:
            bar_.OnSuccess();
            finals_.push_back({true, 0});
            break;
        case UM_FORMAT_ERROR:
            bar_.OnError(wParam, "");
            finals_.push_back({false, wParam});
            break;
        default: break;
    }
}

std::vector<FinalReport> ReportPrinter::Finals() const {
    std::lock_guard lock(mutex_);
    return finals_;
}

}  // namespace dkformat
