#pragma once
// Every device request that reached the simulated storage stack, byte for byte as the caller
// handed it over: DeviceIoControl calls and ASPI commands, and the calls that change a key's
// volume through its file system (files opened for writing, file writes, status changes, labels).
// Lets a test check the exact blocks a caller built, which device received a write, and that
// nothing was sent. Bounded, so a long demo run cannot grow it forever.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "machine/Handle.h"

namespace machine::sim {

struct IoRequestRecord {
    enum class Kind {
        DeviceIoControl,
        Aspi,
        FileOpen,      // a file on a key's volume opened for writing (created or truncated)
        FileWrite,     // bytes written to such a file
        FileStatus,    // a file's times and attributes set
        VolumeLabel,   // a volume's label set
    };

    Kind kind = Kind::DeviceIoControl;
    Handle handle = kInvalidHandle;  // DeviceIoControl and file writes
    std::string path;  // the path the handle was opened with; the file's path; the label's root
    // The attached key whose volume, device or host adapter the request went to (0: none).
    uint32_t key = 0;  // an AttachedKeyId
    uint32_t code = 0;               // DeviceIoControl only
    std::vector<uint8_t> input;      // the input block (ASPI: the 80-byte SRB as sent)
    uint32_t inSize = 0;
    uint32_t outSize = 0;
    // The command block the request carried, once resolved (empty when it carried none or it
    // could not be read).
    std::vector<uint8_t> cdb;
    bool succeeded = false;  // ASPI: the command completed
    uint32_t error = 0;      // the last error of a failed call; ASPI: the final SRB status
    uint64_t tick = 0;       // os::tickCount64() when the request was logged

    // Whether the request changed what a device stores: a sector write that went through, or a
    // file-system call that did.
    bool wrote() const;
};

class RequestLog {
public:
    static constexpr size_t kCapacity = 100000;

    void add(IoRequestRecord record);
    std::vector<IoRequestRecord> entries() const;
    void clear();
    // Called with each request as it is logged, on the caller's thread, outside the log's and
    // the storage stack's locks: a test acts at a chosen request (pulls the key, say). Null
    // stops it.
    using Watcher = std::function<void(const IoRequestRecord&)>;
    void setWatcher(Watcher watcher);

private:
    mutable std::mutex mutex_;
    std::shared_ptr<Watcher> watcher_;
    std::deque<IoRequestRecord> entries_;
};

}  // namespace machine::sim
