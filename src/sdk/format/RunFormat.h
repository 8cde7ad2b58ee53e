#pragma once
// One format on an open key: the request is checked, the FAT formatter writes the layout, a
// written key is brought back to service, and the sink hears the outcome.
#include <cstdint>
#include <functional>

#include "machine/Handle.h"

namespace sdk {

class FormatRequest;
class FormatSink;
class SdkRequest;
class SectorAccess;

// What the sink's OnError hears with every failure of the format sequence.
inline constexpr const char* kFormatErrorText = "error while trying to write to disk";

// Makes a freshly written key ready for use again: kResultSuccess, or kResultDeviceError when it
// does not come back.
using FinishKey = std::function<uint32_t(machine::Handle)>;

// The request as a FormatRequest, or null when it is none (whatever kind it claims).
FormatRequest* AsFormatRequest(SdkRequest* request);

// kResultInvalidArgument unless request is a FormatRequest; otherwise the formatter's result, or
// the finisher's when the writing succeeded. Every nonzero result reaches the sink's OnError,
// success its OnSuccess.
uint32_t RunFormat(SectorAccess& sectors, machine::Handle handle, SdkRequest* request,
                   FormatSink* sink, const FinishKey& finishKey);

}  // namespace sdk
