#include "toollib/ToolLibVersion.h"

#include <cstdio>

namespace toollib {

const char* TOOLLIBGetVersion() {
    static const struct Text {
        char buffer[32];
        Text() { std::snprintf(buffer, sizeof buffer, "%d.%d.%d.%d", 1, 0, 0, 5); }
    } text;
    return text.buffer;
}

}  // namespace toollib
