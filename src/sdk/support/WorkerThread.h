#pragma once
// A thread that runs OnStart, then Step again and again, then OnStop, with blocking start and
// stop handshakes. A subclass supplies the three operations; a step that must not spin paces
// itself (for example with os::sleepMs).
//
// Start and Stop are called by the owner's thread. Stop called from the worker itself (inside a
// step) only asks the loop to end, since waiting for itself could never return. The owner stops
// the thread before destroying the object; destruction does not wait, but it ends the loop at
// its next turn and the thread never calls into the destroyed object after its current step.
#include <memory>

namespace sdk {

class CWorkerThread {
public:
    CWorkerThread();
    virtual ~CWorkerThread();
    CWorkerThread(const CWorkerThread&) = delete;
    CWorkerThread& operator=(const CWorkerThread&) = delete;

    // Starts the thread and returns once OnStart has run. False when it is already alive or
    // no thread could be created (a later Start tries again).
    bool Start();
    // Ends the loop and returns once OnStop has run; nothing happens when the thread is not alive.
    void Stop();
    bool IsAlive() const;

    struct SharedBlock;

protected:
    // One turn of the thread's work; exceptions are dropped.
    virtual void Step() = 0;
    // Run on the new thread before the first step, and after the last one.
    virtual void OnStart() = 0;
    virtual void OnStop() = 0;

private:
    static void Run(std::shared_ptr<SharedBlock> block);

    std::shared_ptr<SharedBlock> m_block;  // shared with the running thread
};

}  // namespace sdk
