#pragma once
// Process-wide objects of the SDK: created on first use under one global lock, and destroyed in
// order of their longevity, the smallest first (the logger, with the largest, last).
//
// Each registration adds one exit callback, and each exit callback destroys one object, the one
// with the smallest longevity (the latest of equals first), so objects made later are gone
// before the ones they were built on.
//
// DestroySingletons() destroys every registered object now, in the same order, and leaves each
// of them to be created again on its next use: SDK fini and tests call it to come back to a
// clean state (nothing left for the leak checker). No reference to a destroyed object may be
// kept across it.
#include <atomic>
#include <memory>
#include <new>

#include "sdk/support/SyncCriticalSection.h"
#include "sdk/support/SyncLock.h"

namespace sdk {

inline constexpr unsigned kLongevityDefault = 1;
inline constexpr unsigned kLongevityLogger = 0xFFFFFFFFu;  // -1: destroyed last

// The lock that serialises the creation of process-wide objects.
CSyncCriticalSection& GlobalLock();

// Raised when the tracker cannot grow: the only exception the SDK lets out.
class CBadAllocation : public std::bad_alloc {
public:
    const char* what() const noexcept override { return "bad allocation"; }
};

// Registers destroy (called once, with no lock held) for the object of that longevity.
// Throws CBadAllocation.
void TrackLifetime(unsigned longevity, void (*destroy)());

// Destroys every registered object, in longevity order; see above.
void DestroySingletons();

// A lazily created process-wide T (default-constructed): Singleton<T>::Instance().
template <class T, unsigned Longevity = kLongevityDefault>
class Singleton {
public:
    // Creates the object on first use; throws CBadAllocation when it cannot be made.
    static T& Instance() {
        T* p = s_instance.load(std::memory_order_acquire);
        if (p != nullptr) return *p;
        CSyncLock lock(GlobalLock());
        p = s_instance.load(std::memory_order_relaxed);
        if (p == nullptr) {
            std::unique_ptr<T> created(new (std::nothrow) T());
            if (!created) throw CBadAllocation();
            TrackLifetime(Longevity, &Destroy);
            p = created.release();
            s_instance.store(p, std::memory_order_release);
        }
        return *p;
    }
    // The object when it exists, without creating it.
    static T* InstanceIfCreated() { return s_instance.load(std::memory_order_acquire); }

private:
    static void Destroy() { delete s_instance.exchange(nullptr, std::memory_order_acq_rel); }

    static inline std::atomic<T*> s_instance{nullptr};
};

}  // namespace sdk
