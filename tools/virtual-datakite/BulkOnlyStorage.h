#pragma once
// The key's SCSI target behind the bulk-only transport: a command block wrapper (CBW) on the
// bulk-out pipe, its data on either pipe, a command status wrapper (CSW) on the bulk-in pipe.
// Every command runs on the SimKey exactly as the simulated PC sends it, so the replies are
// the same bytes. Where the transport wants a stall it stalls: a data-in phase the key does not
// fill (a failed command, or one without data), and both pipes after a CBW that is not valid,
// until the host's reset recovery.
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "machine/sim/key/SimKey.h"

namespace vdk {

class BulkOnlyStorage {
public:
    struct InReply {
        bool stall = false;
        std::vector<uint8_t> data;  // may be empty: a zero-length packet
    };
    static constexpr uint32_t kCbwLength = 31;
    static constexpr uint32_t kCswLength = 13;

    // Sees every command block just before the key runs it (to plan faults by command).
    using CommandWatch = std::function<void(std::span<const uint8_t> cdb)>;

    explicit BulkOnlyStorage(std::shared_ptr<machine::sim::SimKey> key);
    void setCommandWatch(CommandWatch watch) { watch_ = std::move(watch); }

    // An OUT transfer: a CBW, or data of the current command. False: the pipe stalls.
    bool out(std::span<const uint8_t> data);
    // An IN transfer of at most maxLength bytes: data, the CSW or a stall.
    InReply in(uint32_t maxLength);
    // CLEAR_FEATURE(ENDPOINT_HALT) on one of the bulk pipes.
    void clearHalt(uint8_t endpoint);
    // The class request "bulk-only mass storage reset": ready for a CBW (the host clears the
    // halts itself).
    void reset();
    // A reset of the whole device: ready for a CBW, nothing halted.
    void busReset();
    // The key went away during the last command: the device must leave the bus.
    bool keyGone() const { return keyGone_; }

private:
    enum class Phase { Command, DataOut, DataIn, Status };

    void acceptCommand(std::span<const uint8_t> cbw);
    void run(machine::sim::DataDirection direction);
    void finish(uint8_t status, uint32_t residue);
    void refuseCommandBlock();

    std::shared_ptr<machine::sim::SimKey> key_;
    CommandWatch watch_;
    Phase phase_ = Phase::Command;
    bool inHalted_ = false;
    bool outHalted_ = false;
    bool needsReset_ = false;
    bool keyGone_ = false;
    uint32_t tag_ = 0;
    uint32_t expected_ = 0;       // dCBWDataTransferLength
    std::vector<uint8_t> cdb_;
    std::vector<uint8_t> buffer_;  // the data phase, either way
    uint32_t moved_ = 0;           // data-in bytes the key gave
    uint32_t sent_ = 0;            // of those, already sent
    bool stallDataIn_ = false;     // the data-in phase ends with a stall
    std::vector<uint8_t> csw_;
};

}  // namespace vdk
