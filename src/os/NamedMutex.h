#pragma once
// A mutex shared by every thread and process that opens the same name, with the semantics the
// program relies on: recursive for its owner, a timed wait, and a mutex whose owner died while
// holding it is handed to the next waiter (reported as Abandoned).
#include <cstdint>
#include <memory>
#include <string>

namespace os {

enum class WaitResult { Acquired, Abandoned, Timeout, Failed };

// The mutex lives while any process has it open; the last one to close it removes it from the
// system. Destroying the object releases what the calling thread still holds through it; it must
// not be destroyed while another thread holds it through this same object. A process started
// with fork leaves the objects it inherited alone (it ends with _exit).
class NamedMutex {
public:
    // Creates the mutex or opens the existing one; null when the system refuses. An empty name
    // gives a private mutex that no other open reaches.
    static std::unique_ptr<NamedMutex> open(const std::string& name);
    virtual ~NamedMutex() = default;

    // Waits at most timeoutMs scaled milliseconds (kInfinite: no limit).
    virtual WaitResult wait(uint32_t timeoutMs) = 0;
    // Releases one level of ownership; false when the caller does not own it.
    virtual bool release() = 0;
};

// Names of cross-process objects (named mutexes, the single-instance channel) live in a
// namespace, by default one per user. Tests give themselves a private one; child processes
// started with fork inherit it.
void setObjectNamespace(const std::string& ns);
std::string objectNamespace();

}  // namespace os
