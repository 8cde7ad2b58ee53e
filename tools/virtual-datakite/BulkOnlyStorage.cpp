/*
 * Runs the bulk-only transport as a state machine over Phase. out() takes a CBW and, for
 * host-to-device commands, its data; run() executes the CDB on the SimKey and prepares the CSW;
 * in() hands out the data-in bytes and then the CSW. Halt flags gate both pipes, and after a
 * refused CBW clearHalt() does nothing until reset() or busReset(). A command whose key vanished
 * gets no CSW, only the keyGone() flag.
 */
#include "BulkOnlyStorage.h"

#include <algorithm>

#include "UsbDescriptors.h"

namespace vdk {

namespace {

using machine::sim::DataDirection;

constexpr uint32_t kCbwSignature = 0x43425355;  // "USBC"
constexpr uint32_t kCswSignature = 0x53425355;  // "USBS"
constexpr uint8_t kCswPassed = 0;
constexpr uint8_t kCswFailed = 1;

// The top byte is widened to uint32_t first, so shifting it by 24 cannot land in a signed int's
// sign bit.
uint32_t le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t{p[3]} << 24; }

void putLe32(std::vector<uint8_t>& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

}  // namespace

BulkOnlyStorage::BulkOnlyStorage(std::shared_ptr<machine::sim::SimKey> key)
    : key_(std::move(key)) {}

bool BulkOnlyStorage::out(std::span<const uint8_t> data) {
    if (outHalted_) return false;
    switch (phase_) {
        case Phase::Command:
            acceptCommand(data);
            return !outHalted_;
        case Phase::DataOut: {
            // Bytes beyond dCBWDataTransferLength are dropped, and the command runs as soon as
            // exactly that many have arrived.
            const size_t take = std::min(data.size(), size_t{expected_} - buffer_.size());
            buffer_.insert(buffer_.end(), data.begin(), data.begin() + static_cast<long>(take));
            if (buffer_.size() == expected_) run(DataDirection::Out);
            return true;
        }
        case Phase::DataIn:
        case Phase::Status:
            // The host sends while the device has something to say: a phase error.
            refuseCommandBlock();
            return false;
    }
    return false;
}

void BulkOnlyStorage::acceptCommand(std::span<const uint8_t> cbw) {
    // A valid CBW is exactly 31 bytes with the USBC signature, LUN 0 in the low nibble of byte 13,
    // and a CDB length of 1 to 16 in byte 14.
    const bool valid = cbw.size() == kCbwLength && le32(cbw.data()) == kCbwSignature &&
                       (cbw[13] & 0x0F) == 0 && cbw[14] >= 1 && cbw[14] <= 16;
    if (!valid) {
        refuseCommandBlock();
        return;
    }
    tag_ = le32(cbw.data() + 4);
    expected_ = le32(cbw.data() + 8);
    cdb_.assign(cbw.begin() + 15, cbw.begin() + 15 + cbw[14]);
    buffer_.clear();
    const bool dataIn = (cbw[12] & 0x80) != 0;
    // The direction bit in byte 12 matters only when data is expected; a zero length runs at once
    // with no data phase.
    if (expected_ == 0) {
        run(DataDirection::None);
    } else if (dataIn) {
        // The buffer is sized to the host's length before the key fills it.
        buffer_.assign(expected_, 0);
        run(DataDirection::In);
    } else {
        phase_ = Phase::DataOut;  // the command runs once its data is here
    }
}

void BulkOnlyStorage::run(DataDirection direction) {
    if (watch_) watch_(cdb_);
    const machine::sim::CommandResult result = key_->execute(cdb_, buffer_, direction);
    if (result.outcome == machine::sim::Outcome::DeviceGone) {
        keyGone_ = true;
        phase_ = Phase::Command;
        return;
    }
    const uint8_t status = result.good() ? kCswPassed : kCswFailed;
    // For no-data and data-out commands, the residue is what the key did not transfer, clamped at
    // zero: 512 expected and 0 transferred gives 512.
    if (direction != DataDirection::In) {
        finish(status, expected_ - std::min(expected_, result.transferred));
        return;
    }
    moved_ = result.good() ? result.transferred : 0;
    sent_ = 0;
    // Less data than the host asked for: what there is, then a stall when there is none.
    stallDataIn_ = moved_ == 0;
    finish(status, expected_ - moved_);
    // finish() leaves the phase at Status; it is moved back to DataIn here so the CSW waits until
    // the data has gone.
    phase_ = Phase::DataIn;
}

void BulkOnlyStorage::finish(uint8_t status, uint32_t residue) {
    csw_.clear();
    putLe32(csw_, kCswSignature);
    putLe32(csw_, tag_);
    putLe32(csw_, residue);
    csw_.push_back(status);
    phase_ = Phase::Status;
}

BulkOnlyStorage::InReply BulkOnlyStorage::in(uint32_t maxLength) {
    if (inHalted_) return {true, {}};
    if (phase_ == Phase::DataIn) {
        if (stallDataIn_) {
            inHalted_ = true;
            phase_ = Phase::Status;
            return {true, {}};
        }
        // Expected 512, key gives 36, maxLength 512: one short transfer of 36 moves to Status.
        // Expected 1024, key gives 512, maxLength 512: the 512 is a full transfer, so the next
        // call sends a zero-length packet and ends the phase.
        const uint32_t n = std::min(moved_ - sent_, maxLength);
        InReply reply{false, {buffer_.begin() + sent_, buffer_.begin() + sent_ + n}};
        sent_ += n;
        // A full transfer that ends the data short of what the host expects needs a
        // zero-length packet after it; a short one ends the phase by itself.
        const bool shortEnd = n < maxLength;
        if (sent_ == moved_ && (shortEnd || moved_ == expected_)) phase_ = Phase::Status;
        return reply;
    }
    if (phase_ == Phase::Status) {
        phase_ = Phase::Command;
        return {false, csw_};
    }
    // Nothing to say: the host asked out of turn.
    inHalted_ = true;
    return {true, {}};
}

// Stalls both pipes and makes clearHalt() ignore them until reset() runs.
void BulkOnlyStorage::refuseCommandBlock() {
    inHalted_ = true;
    outHalted_ = true;
    needsReset_ = true;
    phase_ = Phase::Command;
}

void BulkOnlyStorage::clearHalt(uint8_t endpoint) {
    if (needsReset_) return;
    if (endpoint == usb::kBulkIn) inHalted_ = false;
    if (endpoint == usb::kBulkOut) outHalted_ = false;
}

void BulkOnlyStorage::reset() {
    needsReset_ = false;
    phase_ = Phase::Command;
    buffer_.clear();
}

void BulkOnlyStorage::busReset() {
    reset();
    inHalted_ = false;
    outHalted_ = false;
}

}  // namespace vdk
