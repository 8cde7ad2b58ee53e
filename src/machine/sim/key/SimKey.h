#pragma once
// A simulated key as a SCSI target: it takes a CDB, the caller's data buffer and a direction, and
// answers exactly what a real key answers (status, sense, data bytes). Standard commands:
// TEST UNIT READY, REQUEST SENSE, INQUIRY, READ CAPACITY(10), MODE SENSE(10) page 5, READ(10),
// WRITE(10); the identify command (0xA3, service action 5); the 14-byte vendor commands
// (0xFF, code little-endian in bytes 1-2, "TORM" in bytes 10-13). Malformed or unknown commands
// get CHECK CONDITION with ILLEGAL REQUEST and never touch storage. Commands from several
// threads are serialised. Reply bytes are documented in REPLIES.md.
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "machine/sim/key/CommandLog.h"
#include "machine/sim/key/KeyFaults.h"
#include "machine/sim/key/KeySettings.h"
#include "machine/fatfs/KeyStorage.h"
#include "machine/sim/key/ScsiTypes.h"

namespace machine::sim {

class SimKey {
public:
    // A key on the given storage; a null storage, like a sectorCount of 0, is a key without
    // medium. The storage must hold settings.sectorCount sectors.
    SimKey(KeySettings settings, std::shared_ptr<KeyStorage> storage);
    // A key on sparse memory storage.
    explicit SimKey(KeySettings settings = {});
    SimKey(const SimKey&) = delete;
    SimKey& operator=(const SimKey&) = delete;

    // One command. For DataDirection::In the key fills the first result.transferred bytes of
    // data; for Out it takes them; the rest of data stays as it was.
    CommandResult execute(std::span<const uint8_t> cdb, std::span<uint8_t> data,
                          DataDirection direction);

    // Settings; the ones a user or the firmware can change while the key is plugged in.
    KeySettings settings() const;
    void setWriteProtected(bool on);
    void setPrivateZoneOpen(bool open);
    void setDeviceStatus(DeviceStatusWords words);
    // Not ready for ms scaled milliseconds from now, as after FormatDone (or a fresh plug-in).
    void makeNotReady(uint32_t ms);
    bool isReady() const;
    // The next command other than INQUIRY and REQUEST SENSE fails with UNIT ATTENTION
    // (power on or reset); REQUEST SENSE reports it and clears it.
    void raiseUnitAttention();

    // The medium, for direct inspection (not through commands, so nothing is logged).
    std::shared_ptr<KeyStorage> storage() const { return storage_; }

    // Faults on demand (see KeyFaults for each).
    void failCommand(uint32_t n);
    void failWritesAt(uint32_t lba);
    void answerGarbage(uint8_t opcode);
    void answerGarbageForVendorCode(uint16_t code);
    void rewriteReplies(KeyFaults::ReplyRewrite rewrite);
    void flagSenseReplies(uint8_t bits, uint32_t count);
    void goAway();
    void goAwayDuring(uint32_t n);
    void goAwayDuringWriteTo(uint32_t lba);
    void comeBack();
    void clearFaults();
    bool isGone() const;

    // Whether the platform's file system, writing the medium directly, gets these sectors
    // written: not on a gone key, nor where WRITE commands fail (failWritesAt).
    bool fileSystemMayWrite(uint64_t lba, uint64_t count) const;

    // Every command received, in order (also those refused or sent to a gone key).
    std::vector<LoggedCommand> commandLog() const;
    uint64_t commandCount() const;
    void clearCommandLog();

private:
    struct Exchange {
        std::span<const uint8_t> cdb;
        std::span<uint8_t> data;
        DataDirection direction;
    };
    struct BlockTransfer {
        uint32_t lba = 0;
        uint32_t count = 0;
    };

    CommandResult run(const Exchange& ex);
    CommandResult dispatch(const Exchange& ex);
    CommandResult testUnitReady();
    CommandResult requestSense(const Exchange& ex);
    CommandResult inquiry(const Exchange& ex);
    CommandResult readCapacity(const Exchange& ex);
    CommandResult modeSense(const Exchange& ex);
    CommandResult readWrite(const Exchange& ex, bool write);
    CommandResult identify(const Exchange& ex);
    CommandResult vendorCommand(const Exchange& ex);

    std::optional<Sense> checkBlockTransfer(const Exchange& ex, bool write,
                                            BlockTransfer& t) const;
    std::optional<Sense> mediumProblem() const;
    void writeHalfAndVanish(const Exchange& ex);
    void garble(const Exchange& ex, const CommandResult& result);
    template <class Change>
    void withFaults(Change change) {
        std::lock_guard lock(mutex_);
        change(faults_);
    }

    mutable std::mutex mutex_;
    KeySettings settings_;
    std::shared_ptr<KeyStorage> storage_;
    KeyFaults faults_;
    CommandLog log_;
    uint64_t readyAtTick_ = 0;
    bool unitAttention_ = false;
    Sense pendingSense_;  // of the previous command, for REQUEST SENSE
};

}  // namespace machine::sim
