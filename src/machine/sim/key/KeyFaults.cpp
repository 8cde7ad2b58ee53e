/*
 * Decides, per command in arrival order, whether the key runs, fails or vanishes. It also answers
 * lookups for bad LBAs, garbled opcodes, flagged sense replies and noise bytes.
 */
#include "machine/sim/key/KeyFaults.h"

namespace machine::sim {

namespace {

// Counts a countdown down; true when it reaches zero on this command.
bool countDown(uint32_t& countdown) { return countdown != 0 && --countdown == 0; }

}  // namespace

void KeyFaults::clear() {
    *this = KeyFaults{};
}

KeyFaults::Verdict KeyFaults::onCommand(std::optional<std::pair<uint32_t, uint32_t>> write) {
    // A gone key advances no countdown.
    if (gone_) return Verdict::Gone;
    // Both countdowns count every command, whichever fires first.
    const bool fail = countDown(failCountdown_);
    // The sum is taken in 64 bits so a range ending near 2^32 cannot wrap. A write (10, 4) covers
    // LBAs 10 to 13.
    const bool vanishHere = vanishLba_ && write && *vanishLba_ >= write->first &&
                            uint64_t{*vanishLba_} < uint64_t{write->first} + write->second;
    // When vanishing and failing land on the same command, vanishing wins, and the fail countdown
    // is still spent.
    if (countDown(vanishCountdown_) || vanishHere) {
        vanishLba_.reset();
        gone_ = true;
        return Verdict::Vanish;
    }
    return fail ? Verdict::Fail : Verdict::Run;
}

bool KeyFaults::failsWrite(uint32_t lba, uint32_t count) const {
    // lower_bound finds the smallest bad LBA at or above lba. The write fails if that LBA lies
    // below lba + count, so a count of 0 never fails.
    const auto it = badLbas_.lower_bound(lba);
    return it != badLbas_.end() && uint64_t{*it} < uint64_t{lba} + count;
}

bool KeyFaults::garbles(uint8_t opcode, std::optional<uint16_t> vendorCode) const {
    if (garbageOpcodes_.contains(opcode)) return true;
    return vendorCode && garbageVendorCodes_.contains(*vendorCode);
}

uint8_t KeyFaults::nextSenseFlags() {
    if (flaggedSenseReplies_ == 0) return 0;
    --flaggedSenseReplies_;
    return senseFlags_;
}

// The state starts from a fixed nonzero seed, and only its top byte is returned.
uint8_t KeyFaults::noise() {
    // xorshift32
    noiseState_ ^= noiseState_ << 13;
    noiseState_ ^= noiseState_ >> 17;
    noiseState_ ^= noiseState_ << 5;
    return static_cast<uint8_t>(noiseState_ >> 24);
}

}  // namespace machine::sim
