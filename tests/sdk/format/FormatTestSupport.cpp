/*
 * These are the helpers that the format tests share. TemplatesAvailable checks that resources 1
 * and 2 of type SDKBIN both exist, and Format runs a FatFormatter on kHandle of a fake key.
 * FreshRequest returns a request whose reuse-layout flag is off. Get16 and Get32 read
 * little-endian fields from a sector.
 */
#include "FormatTestSupport.h"

#include "os/Resources.h"
#include "sdk/format/FatFormatter.h"

namespace fmt_test {

bool TemplatesAvailable() {
    return os::hasResource("SDKBIN", 1) && os::hasResource("SDKBIN", 2);
}

uint32_t Format(FakeKey& key, sdk::FormatRequest& request, sdk::FormatSink* sink) {
    sdk::FatFormatter formatter(key, kHandle, sink);
    return formatter.Execute(request);
}

sdk::FormatRequest FreshRequest() {
    sdk::FormatRequest request;
    request.SetReuseLayout(0);
    return request;
}

// The low byte comes first: bytes 0x34 then 0x12 give 0x1234.
uint16_t Get16(const Sector& s, size_t offset) {
    return static_cast<uint16_t>(s[offset] | (s[offset + 1] << 8));
}

uint32_t Get32(const Sector& s, size_t offset) {
    // The 16-bit halves are joined, with the half at offset + 2 as the high word.
    return uint32_t{Get16(s, offset)} | (uint32_t{Get16(s, offset + 2)} << 16);
}

}  // namespace fmt_test
