#pragma once
// Faults a test can ask of a simulated key. Not thread-safe by itself: the key consults it under
// its own lock, once per command in arrival order.
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <span>
#include <utility>

namespace machine::sim {

class KeyFaults {
public:
    // What happens to the command now arriving.
    enum class Verdict {
        Run,         // executed normally
        Fail,        // the injected failure: CHECK CONDITION, nothing touched
        Vanish,      // the key disappears during this command (a WRITE gets half its sectors)
        Gone,        // the key is no longer there
    };

    // The nth command from now (1 = the next one) fails; 0 cancels.
    void failCommand(uint32_t n) { failCountdown_ = n; }
    // Every WRITE whose range covers lba fails and writes nothing, until cleared.
    void failWritesAt(uint32_t lba) { badLbas_.insert(lba); }
    // The data a command sends back is replaced by noise: for every command with this opcode
    // (0xFF: every vendor command), or for the vendor commands with this code.
    void answerGarbage(uint8_t opcode) { garbageOpcodes_.insert(opcode); }
    void answerGarbageForVendorCode(uint16_t code) { garbageVendorCodes_.insert(code); }
    // Every reply a command sends back (its CDB, and the data it transferred to the host) passes
    // through rewrite before it leaves the key: a test or a fuzzer writes the reply it wants. An
    // empty function removes the rewrite.
    using ReplyRewrite = std::function<void(std::span<const uint8_t> cdb, std::span<uint8_t> reply)>;
    void rewriteReplies(ReplyRewrite rewrite) { rewrite_ = std::move(rewrite); }
    void rewrite(std::span<const uint8_t> cdb, std::span<uint8_t> reply) const {
        if (rewrite_) rewrite_(cdb, reply);
    }
    // The next count REQUEST SENSE replies carry these flag bits (filemark, end of medium,
    // incorrect length: 0x80, 0x40, 0x20) in byte 2 beside the sense key.
    void flagSenseReplies(uint8_t bits, uint32_t count) {
        senseFlags_ = bits;
        flaggedSenseReplies_ = count;
    }
    // The key is gone at once; nothing more reaches it.
    void goAway() { gone_ = true; }
    // The key vanishes during the nth command from now (1 = the next one).
    void goAwayDuring(uint32_t n) { vanishCountdown_ = n; }
    // The key vanishes during the first WRITE whose range covers lba (half of it written).
    void goAwayDuringWriteTo(uint32_t lba) { vanishLba_ = lba; }
    // Back again (plugged in anew), with what its storage holds.
    void comeBack() {
        gone_ = false;
        vanishCountdown_ = 0;
        vanishLba_.reset();
    }
    // Removes every fault; a gone key comes back.
    void clear();

    // The verdict on the command now arriving; write: the range of a WRITE (first, count).
    Verdict onCommand(std::optional<std::pair<uint32_t, uint32_t>> write = std::nullopt);
    bool isGone() const { return gone_; }
    bool failsWrite(uint32_t lba, uint32_t count) const;
    bool garbles(uint8_t opcode, std::optional<uint16_t> vendorCode) const;
    // The flag bits of the REQUEST SENSE reply now going out (0 when none).
    uint8_t nextSenseFlags();
    // The next byte of noise: a fixed sequence, so a failing test repeats exactly.
    uint8_t noise();

private:
    uint32_t failCountdown_ = 0;
    uint32_t vanishCountdown_ = 0;
    std::optional<uint32_t> vanishLba_;
    bool gone_ = false;
    uint8_t senseFlags_ = 0;
    uint32_t flaggedSenseReplies_ = 0;
    std::set<uint32_t> badLbas_;
    std::set<uint8_t> garbageOpcodes_;
    std::set<uint16_t> garbageVendorCodes_;
    uint32_t noiseState_ = 0x2545F491u;
    ReplyRewrite rewrite_;
};

}  // namespace machine::sim
