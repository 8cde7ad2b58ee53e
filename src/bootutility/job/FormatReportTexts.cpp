#include "bootutility/job/FormatReportTexts.h"

namespace bootutility::job {

FormatErrorText TextOfFormatError(uint32_t code) {
    constexpr FormatErrorText kTexts[] = {
        {29, false},  // 0 general failure
        {67, true},   // 1 private zone open
        {34, true},   // 2 write protected
        {26, false},  // 3 volume in use
        {66, true},   // 4 running from the key
        {71, true},   // 5 configuration not supported
    };
    return code < sizeof kTexts / sizeof kTexts[0] ? kTexts[code] : kTexts[0];
}

}  // namespace bootutility::job
