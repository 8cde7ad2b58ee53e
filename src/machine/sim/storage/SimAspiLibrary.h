#pragma once
// The ASPI library of a simulated Windows Me PC ("wnaspi32.dll"): one host adapter per attached
// key, a target per logical unit. GetASPI32SupportInfo reports the adapters (status 0xE8 when
// there are none); SendASPI32Command checks the execute-command block, answers pending and runs
// the command on the library's own thread, then sets the block's status and, when asked, the
// event whose address the block holds. Every command is written to the stack's request log.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>

#include "machine/Libraries.h"

namespace machine::sim {

class SimStorageStack;

class SimAspiLibrary : public Libraries {
public:
    SimAspiLibrary(SimStorageStack& stack, bool installed);
    ~SimAspiLibrary() override;
    SimAspiLibrary(const SimAspiLibrary&) = delete;
    SimAspiLibrary& operator=(const SimAspiLibrary&) = delete;

    ModuleHandle loadLibrary(const std::string& name) override;
    bool freeLibrary(ModuleHandle module) override;
    ProcAddress getProcAddress(ModuleHandle module, const std::string& name) override;

    // Faults and variants a test can ask for.
    void setInstalled(bool installed);
    void removeEntryPoint(const std::string& name);
    // GetASPI32SupportInfo answers this status (bits 8-15) instead of the real one.
    void forceSupportStatus(std::optional<uint8_t> status);
    // SendASPI32Command raises an exception, as a broken library would.
    void throwOnSend(bool on);
    // Commands complete before SendASPI32Command returns (no pending status).
    void completeSynchronously(bool on);
    // Modules loaded and not freed.
    int loadCount() const;

private:
    uint32_t supportInfo();
    uint32_t send(void* srb);
    uint8_t check(const uint8_t* srb) const;
    void complete(uint8_t* srb);
    void serve();

    SimStorageStack& stack_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool installed_;
    int loads_ = 0;
    std::set<std::string> removed_;
    std::optional<uint8_t> forcedStatus_;
    bool throwOnSend_ = false;
    bool synchronous_ = false;
    std::deque<uint8_t*> pending_;
    bool stopping_ = false;
    std::thread worker_;
};

}  // namespace machine::sim
