#include "sdk/support/Singleton.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace sdk {
namespace {

struct Entry {
    unsigned longevity;
    void (*destroy)();
};

// Sorted by falling longevity; destroyed from the back. Never itself destroyed, since exit
// callbacks read it after static objects may be gone.
std::vector<Entry>& entries() {
    static std::vector<Entry>* list = new std::vector<Entry>;
    return *list;
}

// Takes the entry to destroy next, under the lock; the destroy itself runs without it, so that
// a destructor that waits for a thread creating an object of its own cannot dead-lock.
void (*takeLast())() {
    CSyncLock lock(GlobalLock());
    std::vector<Entry>& list = entries();
    if (list.empty()) return nullptr;
    void (*destroy)() = list.back().destroy;
    list.pop_back();
    return destroy;
}

void destroyOneAtExit() {
    if (void (*destroy)() = takeLast()) destroy();
}

}  // namespace

CSyncCriticalSection& GlobalLock() {
    static CSyncCriticalSection* lock = new CSyncCriticalSection;  // used by exit callbacks
    return *lock;
}

void TrackLifetime(unsigned longevity, void (*destroy)()) {
    CSyncLock lock(GlobalLock());
    std::vector<Entry>& list = entries();
    try {
        list.reserve(list.size() + 1);
    } catch (const std::bad_alloc&) {
        throw CBadAllocation();
    }
    // After every entry of greater or equal longevity.
    const auto at = std::upper_bound(list.begin(), list.end(), longevity,
                                     [](unsigned value, const Entry& e) { return value > e.longevity; });
    list.insert(at, Entry{longevity, destroy});
    std::atexit(&destroyOneAtExit);  // one callback per object
}

void DestroySingletons() {
    while (void (*destroy)() = takeLast()) destroy();
}

}  // namespace sdk
