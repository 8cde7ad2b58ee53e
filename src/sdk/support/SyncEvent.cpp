#include "sdk/support/SyncEvent.h"

#include <condition_variable>
#include <map>
#include <mutex>
#include <new>
#include <string>

namespace sdk {

struct CSyncEvent::State {
    std::mutex mutex;
    std::condition_variable changed;
    bool manualReset = false;
    bool signalled = false;
};

namespace {

// Named events of this process, so that the same name gives the same event while one lives.
struct NamedEvents {
    std::mutex mutex;
    std::map<std::string, std::weak_ptr<CSyncEvent::State>> byName;
};

NamedEvents& namedEvents() {
    static NamedEvents* table = new NamedEvents;  // never destroyed: events may outlive statics
    return *table;
}

std::shared_ptr<CSyncEvent::State> makeState(bool manualReset, bool initialState) {
    std::shared_ptr<CSyncEvent::State> state(new (std::nothrow) CSyncEvent::State);
    if (state) {
        state->manualReset = manualReset;
        state->signalled = initialState;
    }
    return state;
}

}  // namespace

CSyncEvent::CSyncEvent(bool manualReset, bool initialState, const char* name) {
    try {
        if (name == nullptr) {
            m_state = makeState(manualReset, initialState);
            return;
        }
        // An existing event keeps its own kind and state, as opening an existing one does.
        NamedEvents& table = namedEvents();
        std::lock_guard lock(table.mutex);
        std::weak_ptr<State>& slot = table.byName[name];
        m_state = slot.lock();
        if (!m_state) {
            m_state = makeState(manualReset, initialState);
            slot = m_state;
        }
    } catch (...) {
        m_state.reset();  // out of memory: an empty event
    }
}

CSyncEvent::~CSyncEvent() = default;
CSyncEvent::CSyncEvent(CSyncEvent&& other) noexcept = default;
CSyncEvent& CSyncEvent::operator=(CSyncEvent&& other) noexcept = default;

int CSyncEvent::Wait(uint32_t ms) {
    if (!m_state) return 0;
    State& s = *m_state;
    std::unique_lock lock(s.mutex);
    const auto ready = [&s] { return s.signalled; };
    if (ms == os::kInfinite) {
        s.changed.wait(lock, ready);
    } else if (!s.changed.wait_for(lock, os::realDuration(ms), ready)) {
        return 0;
    }
    if (!s.manualReset) s.signalled = false;  // an automatic event lets one waiter through
    return 1;
}

int CSyncEvent::Set() {
    if (!m_state) return 0;
    {
        std::lock_guard lock(m_state->mutex);
        m_state->signalled = true;
    }
    if (m_state->manualReset) {
        m_state->changed.notify_all();
    } else {
        m_state->changed.notify_one();
    }
    return 1;
}

int CSyncEvent::Reset() {
    if (!m_state) return 0;
    std::lock_guard lock(m_state->mutex);
    m_state->signalled = false;
    return 1;
}

}  // namespace sdk
