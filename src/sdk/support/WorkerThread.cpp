#include "sdk/support/WorkerThread.h"

#include <atomic>
#include <system_error>
#include <thread>

#include "sdk/support/SyncEvent.h"

namespace sdk {

struct CWorkerThread::SharedBlock {
    std::atomic<CWorkerThread*> owner;
    std::atomic<bool> running{false};
    std::atomic<bool> alive{false};
    CSyncEvent started{true, false};
    CSyncEvent stopped{true, false};
    CSyncEvent gate{true, true};  // set from the start: the loop runs step after step
    std::thread thread;
    std::atomic<std::thread::id> worker{};  // read by Stop to recognise a call from a step
    explicit SharedBlock(CWorkerThread* o) : owner(o) {}
};

namespace {

template <class F>
void dropExceptions(F&& f) {
    try {
        f();
    } catch (...) {
        // A failing step must not take the process down; the loop carries on.
    }
}

}  // namespace

CWorkerThread::CWorkerThread() {
    try {
        m_block = std::make_shared<SharedBlock>(this);
    } catch (...) {
        m_block.reset();  // out of memory: Start will refuse
    }
}

CWorkerThread::~CWorkerThread() {
    if (!m_block) return;
    // The subclass is already gone: end the loop without calling into it again.
    m_block->owner.store(nullptr);
    m_block->running.store(false);
    m_block->gate.Set();
    if (m_block->thread.joinable()) {
        if (m_block->worker.load() == std::this_thread::get_id() || m_block->alive.load()) {
            m_block->thread.detach();  // not stopped by its owner: it ends on its own
        } else {
            m_block->thread.join();
        }
    }
}

void CWorkerThread::Run(std::shared_ptr<SharedBlock> block) {
    block->worker.store(std::this_thread::get_id());
    if (CWorkerThread* owner = block->owner.load()) dropExceptions([owner] { owner->OnStart(); });
    block->alive.store(true);
    block->started.Set();
    while (block->running.load()) {
        CWorkerThread* owner = block->owner.load();
        if (owner == nullptr) break;
        dropExceptions([owner] { owner->Step(); });
        block->gate.Wait();
    }
    if (CWorkerThread* owner = block->owner.load()) dropExceptions([owner] { owner->OnStop(); });
    block->alive.store(false);
    block->stopped.Set();  // the owner may destroy the object from here on
}

bool CWorkerThread::Start() {
    if (!m_block || m_block->alive.load()) return false;
    if (m_block->thread.joinable()) m_block->thread.join();  // a loop that ended by itself
    // A loop that a step ended itself left its events set; each handshake waits for its own.
    m_block->started.Reset();
    m_block->stopped.Reset();
    m_block->running.store(true);
    try {
        m_block->thread = std::thread(&CWorkerThread::Run, m_block);
    } catch (const std::system_error&) {
        return false;
    }
    m_block->started.Wait();
    m_block->started.Reset();
    return true;
}

void CWorkerThread::Stop() {
    if (!m_block || !m_block->alive.load()) return;
    m_block->running.store(false);
    m_block->gate.Set();
    if (m_block->worker.load() == std::this_thread::get_id()) return;  // called from a step
    m_block->stopped.Wait();
    m_block->stopped.Reset();
    if (m_block->thread.joinable()) m_block->thread.join();
}

bool CWorkerThread::IsAlive() const { return m_block && m_block->alive.load(); }

}  // namespace sdk
