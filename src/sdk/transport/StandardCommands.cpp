#include "sdk/transport/StandardCommands.h"

namespace sdk {

// The allocation length (byte 4) is the reply buffer's size: with 0 a target sends nothing.
std::unique_ptr<ScsiRequest> MakeInquiry() {
    auto request = std::make_unique<ScsiRequest>(kInquiryLength, 6, 0x12, kDirectionIn);
    request->Cdb()[4] = kInquiryLength;
    return request;
}

std::unique_ptr<ScsiRequest> MakeRequestSense() {
    auto request = std::make_unique<ScsiRequest>(kRequestSenseLength, 6, 0x03, kDirectionIn);
    request->Cdb()[4] = kRequestSenseLength;
    return request;
}

std::unique_ptr<ScsiRequest> MakeIdentify() {
    auto request = std::make_unique<ScsiRequest>(kIdentifyLength, 12, 0xA3, kDirectionIn);
    request->Cdb()[1] = 0x05;
    request->Cdb()[9] = kIdentifyLength;
    return request;
}

}  // namespace sdk
