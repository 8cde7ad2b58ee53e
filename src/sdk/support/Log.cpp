/*
 * Keeps one lazily created logger behind an atomic pointer, read without a lock and checked again
 * under GlobalLock before it is created. destroyLogger clears the pointer at teardown, so the next
 * message creates a new logger. LogAt fills a record and passes it on.
 */
#include "sdk/support/Log.h"

#include <atomic>
#include <cerrno>
#include <memory>
#include <new>

#include "os/Clock.h"
#include "os/Process.h"
#include "sdk/support/Singleton.h"

namespace sdk {
namespace {

std::atomic<CLogger*> g_logger{nullptr};

void destroyLogger() { delete g_logger.exchange(nullptr, std::memory_order_acq_rel); }

}  // namespace

CLogger* GetLogger() {
    CLogger* logger = g_logger.load(std::memory_order_acquire);
    if (logger != nullptr) return logger;
    CSyncLock lock(GlobalLock());
    logger = g_logger.load(std::memory_order_relaxed);
    if (logger != nullptr) return logger;
    try {
        auto created = std::make_unique<CLogger>();
        // Registered before the pointer is published: if TrackLifetime throws CBadAllocation, the
        // unique_ptr frees the logger and the handler returns null.
        TrackLifetime(kLongevityLogger, &destroyLogger);
        logger = created.release();
        g_logger.store(logger, std::memory_order_release);
    } catch (const std::bad_alloc&) {
        return nullptr;  // no output this time; the next message tries again
    }
    return logger;
}

void LogAt(int level, int line, const char* file, int error, const char* format, ...) {
    CLogRecord record;
    record.time = os::wallTime();
    record.line = line;
    record.SetFile(file);
    record.thread = os::threadId();
    record.error = error;
    va_list args;
    va_start(args, format);
    record.FormatMessageV(level, format, args);
    va_end(args);
    if (CLogger* logger = GetLogger()) logger->Log(record);
    // Formatting and sinks may change errno; putting back the call-site value leaves errno as the
    // caller had it.
    errno = error;
}

}  // namespace sdk
