#pragma once
// A named mutex shared by every thread and process that uses the same name (os::NamedMutex):
// recursive for its owner, and handed to the next locker when its owner died holding it.
// A moved-from mutex, or one the system refused, is empty: Lock and Unlock give -1.
#include <cstdint>
#include <memory>

#include "os/Clock.h"
#include "os/NamedMutex.h"

namespace sdk {

// The name used when none is given.
inline constexpr const char* kDefaultMutexName = "___TSN_MUTEX_DEFAULT_NAME";

class CSyncMutex {
public:
    explicit CSyncMutex(const char* name = nullptr);
    ~CSyncMutex();
    CSyncMutex(CSyncMutex&& other) noexcept;
    CSyncMutex& operator=(CSyncMutex&& other) noexcept;
    CSyncMutex(const CSyncMutex&) = delete;
    CSyncMutex& operator=(const CSyncMutex&) = delete;

    // 0 when acquired, also when the previous owner died holding it. Otherwise -1 with errno
    // set: ETIMEDOUT when timeoutMs (scaled) passed, EINVAL for an empty mutex, EIO when the
    // system failed.
    int Lock(uint32_t timeoutMs = os::kInfinite);
    // 0 when released; -1 with errno EPERM when the caller does not hold it (or it is empty).
    int Unlock();
    bool IsEmpty() const { return m_mutex == nullptr; }

private:
    std::unique_ptr<os::NamedMutex> m_mutex;
};

}  // namespace sdk
