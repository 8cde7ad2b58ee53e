/*
 * Checks the block's type, formats with a FatFormatter, runs the finisher after a successful
 * write, and reports the one final result to the sink.
 */
#include "sdk/format/RunFormat.h"

#include "sdk/format/FatFormatter.h"
#include "sdk/format/FormatRequest.h"
#include "sdk/core/ResultCodes.h"
#include "sdk/format/FormatSink.h"

namespace sdk {

FormatRequest* AsFormatRequest(SdkRequest* request) {
    // The kind says which block this is; the cast makes sure of it before any field is read.
    return request != nullptr && request->Kind() == FormatRequest::kKind
               ? dynamic_cast<FormatRequest*>(request)
               : nullptr;
}

uint32_t RunFormat(SectorAccess& sectors, machine::Handle handle, SdkRequest* request,
                   FormatSink* sink, const FinishKey& finishKey) {
    FormatRequest* formatRequest = AsFormatRequest(request);
    // A block that is not a FormatRequest is never formatted but still reaches OnError with this
    // code.
    uint32_t result = kResultInvalidArgument;
    if (formatRequest != nullptr) {
        FatFormatter formatter(sectors, handle, sink);
        result = formatter.Execute(*formatRequest);
        // An empty finisher leaves the formatter's success as the result.
        if (result == kResultSuccess && finishKey) result = finishKey(handle);
    }
    const FormatSinkNotifier notifier(sink);
    if (result == kResultSuccess) {
        notifier.OnSuccess();
    } else {
        notifier.OnError(result, kFormatErrorText);
    }
    return result;
}

}  // namespace sdk
