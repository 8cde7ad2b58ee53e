/*
 * Wraps os::NamedMutex, opened by the given or the default name, and turns its wait and release
 * results into 0 or -1 with errno. A mutex that could not be opened stays empty, and every call on
 * it fails.
 */
#include "sdk/support/SyncMutex.h"

#include <cerrno>
#include <string>

namespace sdk {

CSyncMutex::CSyncMutex(const char* name) {
    try {
        m_mutex = os::NamedMutex::open(name != nullptr ? name : kDefaultMutexName);
    } catch (...) {
        m_mutex.reset();  // out of memory: an empty mutex
    }
}

CSyncMutex::~CSyncMutex() = default;
CSyncMutex::CSyncMutex(CSyncMutex&& other) noexcept = default;
CSyncMutex& CSyncMutex::operator=(CSyncMutex&& other) noexcept = default;

int CSyncMutex::Lock(uint32_t timeoutMs) {
    if (!m_mutex) {
        errno = EINVAL;
        return -1;
    }
    switch (m_mutex->wait(timeoutMs)) {
        case os::WaitResult::Acquired:
        case os::WaitResult::Abandoned:  // the owner died: the device is ours now
            return 0;
        case os::WaitResult::Timeout:
            errno = ETIMEDOUT;
            return -1;
        case os::WaitResult::Failed:
            // A failed wait, like any result outside the four cases, ends in EIO below.
            break;
    }
    errno = EIO;
    return -1;
}

int CSyncMutex::Unlock() {
    // An empty mutex and a refused release both report EPERM.
    if (!m_mutex || !m_mutex->release()) {
        errno = EPERM;
        return -1;
    }
    return 0;
}

}  // namespace sdk
