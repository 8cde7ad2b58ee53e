#pragma once
// A lock for the threads of this process. Recursive, as the SDK's code takes it again from
// inside its own callbacks. Always prefer CSyncLock over calling Lock/Unlock by hand.
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

namespace sdk {

class CSyncCriticalSection {
public:
    CSyncCriticalSection();
    ~CSyncCriticalSection();
    CSyncCriticalSection(const CSyncCriticalSection&) = delete;
    CSyncCriticalSection& operator=(const CSyncCriticalSection&) = delete;

    // 0 once entered; -1 when the section could not be created.
    int Lock();
    // 0 when left; -1 when the calling thread does not hold it (nothing changes then).
    int Unlock();

private:
    std::unique_ptr<std::recursive_mutex> m_mutex;  // null when creation failed
    std::atomic<std::thread::id> m_owner{};
    int m_depth = 0;  // written by the owner only
};

}  // namespace sdk
