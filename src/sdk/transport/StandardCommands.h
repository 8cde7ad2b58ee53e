#pragma once
// The standard commands the SDK sends besides the sector requests, with their replies read by
// device validation and the readiness wait: INQUIRY (96 bytes), REQUEST SENSE (18 bytes) and the
// report-device-identifier command (MAINTENANCE IN, service action 5: 47 bytes allocated, the
// transfer lowered to what the firmware sends with SetDataLength before it goes out).
#include <memory>

#include "sdk/transport/ScsiRequest.h"

namespace sdk {

constexpr uint32_t kInquiryLength = 96;
constexpr uint32_t kRequestSenseLength = 18;
constexpr uint32_t kIdentifyLength = 47;

std::unique_ptr<ScsiRequest> MakeInquiry();
std::unique_ptr<ScsiRequest> MakeRequestSense();
std::unique_ptr<ScsiRequest> MakeIdentify();

}  // namespace sdk
