#pragma once
// The SDK's sink: each line, followed by a line feed, goes to the debugger output.
#include "sdk/support/LogSink.h"

namespace sdk {

class CDebugOutputSink : public CLogSink {
public:
    void Write(int level, const char* line) override;
};

}  // namespace sdk
