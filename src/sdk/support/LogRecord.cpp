/*
 * Fills a record's file and message within their fixed buffers; FormatMessage only forwards its
 * arguments to FormatMessageV.
 */
#include "sdk/support/LogRecord.h"

#include <cstdio>
#include <cstring>

namespace sdk {

void CLogRecord::SetFile(const char* path) {
    std::memset(file, 0, sizeof file);
    // The buffer is cleared first, so a 300-character path keeps its first 255 characters and
    // still ends in a NUL.
    if (path != nullptr) std::strncpy(file, path, sizeof file - 1);
}

int CLogRecord::FormatMessage(int newLevel, const char* format, ...) {
    va_list args;
    va_start(args, format);
    FormatMessageV(newLevel, format, args);
    va_end(args);
    return level;
}

int CLogRecord::FormatMessageV(int newLevel, const char* format, va_list args) {
    if (format == nullptr) {
        message[0] = '\0';
    } else if (std::vsnprintf(message, sizeof message, format, args) < 0) {
        message[0] = '\0';  // an encoding error leaves no half-written text behind
    }
    level = newLevel;
    return level;
}

}  // namespace sdk
