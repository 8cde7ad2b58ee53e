#include "sdk/format/FormatRequest.h"

#include <algorithm>
#include <cstring>

namespace sdk {

FormatRequest::FormatRequest() : SdkRequest(kKind) {}

void FormatRequest::AdjustLayout(uint8_t*, uint8_t*) {}

void FormatRequest::SetBootSector(const uint8_t* sector) {
    std::memcpy(customBootSector.data(), sector, kRecordSize);
    hasCustomBootSector = 1;
}

void FormatRequest::SetLabel(std::string_view text) {
    label.fill(0);
    // A C string's end stops the copy as well, so nothing after an embedded NUL leaks in.
    text = text.substr(0, text.find('\0'));
    const size_t n = std::min(text.size(), kLabelSize);
    std::memcpy(label.data(), text.data(), n);
    writeLabelEntry = 1;
}

void FormatRequest::SetGeometry(uint8_t heads, uint16_t sectorsPerTrack) {
    customHeads = heads;
    customSectorsPerTrack = sectorsPerTrack;
    hasCustomGeometry = 1;
}

void FormatRequest::GetGeometry(uint8_t& heads, uint16_t& sectorsPerTrack) const {
    heads = customHeads;
    sectorsPerTrack = customSectorsPerTrack;
}

}  // namespace sdk
