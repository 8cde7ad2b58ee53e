#include "sdk/support/DebugOutputSink.h"

#include <string>

#include "os/DebugOutput.h"

namespace sdk {

void CDebugOutputSink::Write(int /*level*/, const char* line) {
    // One write with its line feed, so that lines of two threads never run into each other.
    std::string text = line != nullptr ? line : "";
    text += '\n';
    os::debugOutput(text);
}

}  // namespace sdk
