/*
 * Answers value-capability queries from stored capability lists, filtering one report type's list
 * and copying as many matches as the caller has room for.
 */
#include "machine/HidCapabilities.h"

#include <algorithm>

namespace machine {

uint32_t selectValueCaps(const HidCapabilities& c, HidReportType type, uint16_t usagePage,
                         uint16_t linkCollection, uint16_t usage, HidValueCaps* caps,
                         uint16_t* length) {
    if (length == nullptr) return kHidpStatusInvalidPreparsedData;
    const std::vector<HidValueCaps>& all = type == HidReportType::Input    ? c.inputValueCaps
                                           : type == HidReportType::Output ? c.outputValueCaps
                                                                           : c.featureValueCaps;
    std::vector<HidValueCaps> matching;
    for (const HidValueCaps& v : all) {
        // 0 matches anything.
        if ((usagePage == 0 || v.usagePage == usagePage) &&
            (linkCollection == 0 || v.linkCollection == linkCollection) &&
            (usage == 0 || v.usage == usage))
            matching.push_back(v);
    }
    // A null caps counts as no room, so nothing is copied and *length becomes 0. Example: three
    // matches with *length 2 copy the first two, set *length to 2 and give
    // kHidpStatusBufferTooSmall. No matches give 0 and kHidpStatusUsageNotFound.
    const size_t room = caps == nullptr ? 0 : *length;
    const size_t n = std::min(room, matching.size());
    std::copy_n(matching.begin(), n, caps);
    *length = static_cast<uint16_t>(n);
    if (matching.empty()) return kHidpStatusUsageNotFound;
    return matching.size() > room ? kHidpStatusBufferTooSmall : kHidpStatusSuccess;
}

}  // namespace machine
