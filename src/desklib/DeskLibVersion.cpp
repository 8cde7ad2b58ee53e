/*
 * Builds the version text once, on first call, in a static buffer that every later call returns.
 */
#include "desklib/DeskLibVersion.h"

#include <cstdio>

namespace desklib {

const char* DESKLIBGetVersion() {
    static const struct Text {
        char buffer[32];
        Text() { std::snprintf(buffer, sizeof buffer, "%d.%d.%d.%d", 1, 0, 0, 5); }
    } text;
    return text.buffer;
}

}  // namespace desklib
