#pragma once
// The SDK's log framework: records, sinks, the process-wide logger and the call-site macro.
//
//   RIDIDO_LOG(sdk::kLogDebug, "SDK init, library version %s, process %d", version, pid);
//
// fills a record with the time, source line and file, thread id and errno of the call site,
// formats the message and hands it to the process-wide logger. Logging never fails its caller
// and leaves errno as it was.
#include <cerrno>

#include "sdk/support/DebugOutputSink.h"
#include "sdk/support/LogRecord.h"
#include "sdk/support/LogSink.h"
#include "sdk/support/Logger.h"

namespace sdk {

// The process-wide logger, created on first use (and after DestroySingletons, again); null only
// when it could not be created, and the next call tries again.
CLogger* GetLogger();

// The call-site pattern behind RIDIDO_LOG.
void LogAt(int level, int line, const char* file, int error, const char* format, ...)
    __attribute__((format(printf, 5, 6)));

}  // namespace sdk

#define RIDIDO_LOG(level, ...)                                                  \
    do {                                                                        \
        const int rididoCallSiteErrno = errno;                                  \
        ::sdk::LogAt((level), __LINE__, __FILE__, rididoCallSiteErrno, __VA_ARGS__); \
    } while (0)
