#pragma once
// Holds a CSyncCriticalSection for the lifetime of the scope, so it is left on every exit path.
#include "sdk/support/SyncCriticalSection.h"

namespace sdk {

class CSyncLock {
public:
    explicit CSyncLock(CSyncCriticalSection& section) : CSyncLock(&section) {}
    // A null section locks nothing.
    explicit CSyncLock(CSyncCriticalSection* section)
        : m_section(section), m_locked(section != nullptr && section->Lock() == 0) {}
    ~CSyncLock() {
        if (m_locked) m_section->Unlock();
    }
    CSyncLock(const CSyncLock&) = delete;
    CSyncLock& operator=(const CSyncLock&) = delete;

private:
    CSyncCriticalSection* m_section;
    bool m_locked;  // only what was entered is left
};

}  // namespace sdk
