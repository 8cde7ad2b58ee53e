#include "sdk/support/SyncCriticalSection.h"

#include <new>

namespace sdk {

CSyncCriticalSection::CSyncCriticalSection() : m_mutex(new (std::nothrow) std::recursive_mutex) {}

CSyncCriticalSection::~CSyncCriticalSection() = default;

int CSyncCriticalSection::Lock() {
    if (!m_mutex) return -1;
    m_mutex->lock();
    m_owner.store(std::this_thread::get_id());
    ++m_depth;
    return 0;
}

int CSyncCriticalSection::Unlock() {
    // Leaving a section the thread does not hold would corrupt it; refuse instead.
    if (!m_mutex || m_owner.load() != std::this_thread::get_id() || m_depth == 0) return -1;
    if (--m_depth == 0) m_owner.store(std::thread::id());
    m_mutex->unlock();
    return 0;
}

}  // namespace sdk
