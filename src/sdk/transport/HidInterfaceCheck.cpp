/*
 * Compares the capability summary of an open interface with the key's expected counts and value
 * pages. The result is undecided when the interface is not open, invalid when the query fails or
 * any count or page differs, and valid otherwise.
 */
#include "sdk/transport/HidInterfaceCheck.h"

#include "sdk/core/Verdict.h"
#include "sdk/transport/HIDHandleMgr.h"
#include "sdk/transport/HidDeviceFile.h"

namespace sdk {

namespace {

constexpr uint16_t kInputDataIndices = 5;
constexpr uint16_t kOutputDataIndices = 69;
constexpr uint16_t kValuePages[3] = {0xFF00, 0xFE00, 0xFD00};

}  // namespace

uint32_t CheckHidInterface(CHidDeviceFile& device) {
    if (!device.IsOpen()) return kVerdictUndecided;
    HidCapabilitySummary caps;
    if (!CHIDHandleMgr::QueryCapabilities(device.Hid(), device.Handle(), caps))
        return kVerdictInvalid;
    if (caps.inputDataIndices != kInputDataIndices || caps.outputDataIndices != kOutputDataIndices)
        return kVerdictInvalid;
    for (int i = 0; i < 3; ++i)
        if (caps.inputValuePages[i] != kValuePages[i]) return kVerdictInvalid;
    return kVerdictValid;
}

}  // namespace sdk
