// The commands of the simulated key: checks of the command block, then the answer.
#include <algorithm>
#include <cstring>

#include "machine/sim/key/ByteOrder.h"
#include "machine/sim/key/KeyReplies.h"
#include "machine/sim/key/SimKey.h"
#include "os/Clock.h"

namespace machine::sim {

namespace {

constexpr size_t kMaxCdbLength = 16;
constexpr char kVendorSignature[4] = {'T', 'O', 'R', 'M'};

// The command block length each known opcode needs; a longer block (the NT pass-through always
// sends 14 bytes) is fine, its extra bytes are ignored as a real key ignores them.
std::optional<size_t> cdbLengthOf(uint8_t opcode) {
    switch (opcode) {
        case scsi::kTestUnitReady:
        case scsi::kRequestSense:
        case scsi::kInquiry:
            return 6;
        case scsi::kReadCapacity10:
        case scsi::kRead10:
        case scsi::kWrite10:
        case scsi::kModeSense10:
            return 10;
        case scsi::kMaintenanceIn:
            return 12;
        case scsi::kVendor:
            return 14;
        default:
            return std::nullopt;
    }
}

CommandResult illegal(const Sense& sense) { return CommandResult::checkCondition(sense); }

// Sends min(reply, allocation) bytes into the caller's buffer. A data phase the buffer cannot
// take, or one the caller did not ask for, is refused before any byte moves.
CommandResult sendIn(const Reply& reply, size_t allocation, std::span<uint8_t> data,
                     DataDirection direction) {
    const size_t n = std::min(reply.size(), allocation);
    if (n == 0) return CommandResult::goodWith(0);
    if (direction != DataDirection::In || n > data.size()) {
        return illegal(Sense::invalidFieldInCdb());
    }
    std::copy_n(reply.begin(), n, data.begin());
    return CommandResult::goodWith(static_cast<uint32_t>(n));
}

}  // namespace

CommandResult SimKey::run(const Exchange& ex) {
    if (ex.cdb.empty() || ex.cdb.size() > kMaxCdbLength) {
        return illegal(Sense::invalidFieldInCdb());
    }
    const auto needed = cdbLengthOf(ex.cdb[0]);
    if (!needed) return illegal(Sense::invalidOpcode());
    if (ex.cdb.size() < *needed) return illegal(Sense::invalidFieldInCdb());
    const uint8_t op = ex.cdb[0];
    if (unitAttention_ && op != scsi::kInquiry && op != scsi::kRequestSense) {
        unitAttention_ = false;
        return CommandResult::checkCondition(Sense::powerOnReset());
    }
    return dispatch(ex);
}

CommandResult SimKey::dispatch(const Exchange& ex) {
    switch (ex.cdb[0]) {
        case scsi::kTestUnitReady:
            return testUnitReady();
        case scsi::kRequestSense:
            return requestSense(ex);
        case scsi::kInquiry:
            return inquiry(ex);
        case scsi::kReadCapacity10:
            return readCapacity(ex);
        case scsi::kModeSense10:
            return modeSense(ex);
        case scsi::kRead10:
            return readWrite(ex, false);
        case scsi::kWrite10:
            return readWrite(ex, true);
        case scsi::kMaintenanceIn:
            return identify(ex);
        default:
            return vendorCommand(ex);
    }
}

CommandResult SimKey::testUnitReady() {
    if (const auto problem = mediumProblem()) return CommandResult::checkCondition(*problem);
    return CommandResult::goodWith(0);
}

// The sense of the previous command when it failed, else a pending unit attention, else the
// current condition of the medium (not ready while it settles), else no sense.
CommandResult SimKey::requestSense(const Exchange& ex) {
    Sense sense = pendingSense_;
    if (sense.key == scsi::kNoSense && unitAttention_) {
        sense = Sense::powerOnReset();
        unitAttention_ = false;
    }
    if (sense.key == scsi::kNoSense) sense = mediumProblem().value_or(Sense::none());
    SenseData d = fixedFormatSense(sense);
    d[2] |= faults_.nextSenseFlags();
    return sendIn(Reply(d.begin(), d.end()), ex.cdb[4], ex.data, ex.direction);
}

CommandResult SimKey::inquiry(const Exchange& ex) {
    // Vital product data pages are not offered.
    if ((ex.cdb[1] & 0x01) != 0 || ex.cdb[2] != 0) return illegal(Sense::invalidFieldInCdb());
    return sendIn(inquiryReply(settings_), ex.cdb[4], ex.data, ex.direction);
}

CommandResult SimKey::readCapacity(const Exchange& ex) {
    const bool pmi = (ex.cdb[8] & 0x01) != 0;
    if (!pmi && getBe32(&ex.cdb[2]) != 0) return illegal(Sense::invalidFieldInCdb());
    if (const auto problem = mediumProblem()) return CommandResult::checkCondition(*problem);
    return sendIn(readCapacityReply(settings_), 8, ex.data, ex.direction);
}

CommandResult SimKey::modeSense(const Exchange& ex) {
    const uint8_t page = ex.cdb[2] & 0x3F;
    const uint8_t pageControl = ex.cdb[2] >> 6;
    if ((page != scsi::kFlexibleDiskPage && page != scsi::kAllPages) || ex.cdb[3] != 0) {
        return illegal(Sense::invalidFieldInCdb());
    }
    if (pageControl == 3) return illegal(Sense::savingNotSupported());
    if (const auto problem = mediumProblem()) return CommandResult::checkCondition(*problem);
    return sendIn(flexibleDiskPageReply(settings_, pageControl), getBe16(&ex.cdb[7]), ex.data,
                  ex.direction);
}

std::optional<Sense> SimKey::checkBlockTransfer(const Exchange& ex, bool write,
                                                BlockTransfer& t) const {
    t.lba = getBe32(&ex.cdb[2]);
    t.count = getBe16(&ex.cdb[7]);
    const uint64_t bytes = uint64_t{t.count} * KeyStorage::kSectorSize;
    const DataDirection wanted = write ? DataDirection::Out : DataDirection::In;
    if (bytes != 0 && (ex.direction != wanted || bytes > ex.data.size())) {
        return Sense::invalidFieldInCdb();
    }
    if (const auto problem = mediumProblem()) return problem;
    if (t.lba >= settings_.sectorCount || uint64_t{t.lba} + t.count > settings_.sectorCount) {
        return Sense::lbaOutOfRange();
    }
    if (write && settings_.writeProtected) return Sense::writeProtected();
    return std::nullopt;
}

CommandResult SimKey::readWrite(const Exchange& ex, bool write) {
    BlockTransfer t;
    if (const auto sense = checkBlockTransfer(ex, write, t)) {
        return CommandResult::checkCondition(*sense);
    }
    const size_t bytes = size_t{t.count} * KeyStorage::kSectorSize;
    if (write) {
        if (faults_.failsWrite(t.lba, t.count) || !storage_->write(t.lba, ex.data.first(bytes))) {
            return CommandResult::checkCondition(Sense::writeError());
        }
    } else if (!storage_->read(t.lba, ex.data.first(bytes))) {
        return CommandResult::checkCondition(Sense::readError());
    }
    return CommandResult::goodWith(static_cast<uint32_t>(bytes));
}

// MAINTENANCE IN, service action 5: the allocation length is bytes 6-9. The reply is as long as
// this firmware makes it; a buffer shorter than what the key sends is refused.
CommandResult SimKey::identify(const Exchange& ex) {
    if ((ex.cdb[1] & 0x1F) != scsi::kIdentifyServiceAction) {
        return illegal(Sense::invalidFieldInCdb());
    }
    return sendIn(identifyReply(settings_), getBe32(&ex.cdb[6]), ex.data, ex.direction);
}

CommandResult SimKey::vendorCommand(const Exchange& ex) {
    if (std::memcmp(&ex.cdb[10], kVendorSignature, sizeof kVendorSignature) != 0) {
        return illegal(Sense::invalidFieldInCdb());
    }
    const auto code = static_cast<uint16_t>(ex.cdb[1] | ex.cdb[2] << 8);
    if (!isVendorCode(code)) return illegal(Sense::invalidFieldInCdb());
    if (code == vendor::kFormatDone) {
        // The key rebuilds its tables and answers NOT READY meanwhile.
        readyAtTick_ = os::tickCount64() + settings_.notReadyMsAfterFormatDone;
    }
    const auto reply = vendorReply(code, settings_);
    if (!reply) return CommandResult::goodWith(0);
    return sendIn(*reply, reply->size(), ex.data, ex.direction);
}

}  // namespace machine::sim
