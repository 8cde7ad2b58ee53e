#pragma once
// One log message as a call site fills it in, and the log levels.
#include <cstdarg>
#include <cstdint>
#include <ctime>

namespace sdk {

// Each level is one bit; a record carries exactly one.
inline constexpr int kLogTrace = 0x001;
inline constexpr int kLogDebug = 0x002;
inline constexpr int kLogInfo = 0x004;
inline constexpr int kLogNotice = 0x008;
inline constexpr int kLogWarning = 0x010;
inline constexpr int kLogStartup = 0x020;
inline constexpr int kLogError = 0x040;
inline constexpr int kLogCritical = 0x080;
inline constexpr int kLogAlert = 0x100;
inline constexpr int kLogEmergency = 0x200;
inline constexpr int kLogAllLevels = 0x3FF;

struct CLogRecord {
    static constexpr int kFileSize = 256;
    static constexpr int kMessageSize = 8192;  // at most 8191 characters and the NUL

    std::time_t time = 0;  // wall-clock time of the event (64-bit: no year-2038 wrap)
    int line = -1;
    uint32_t thread = 0;
    int error = 0;  // errno at the call site
    int level = kLogDebug;
    char file[kFileSize] = {};
    char message[kMessageSize] = {};

    // Copies the path, cut to 255 characters so that it always ends in a NUL.
    void SetFile(const char* path);
    // Formats the message with printf rules (cut to 8191 characters), stores and returns level.
    int FormatMessage(int level, const char* format, ...) __attribute__((format(printf, 3, 4)));
    int FormatMessageV(int level, const char* format, va_list args) __attribute__((format(printf, 3, 0)));
};

}  // namespace sdk
