// The key's front: serialisation, faults, sense bookkeeping, log, settings. The commands
// themselves are in SimKeyCommands.cpp.
#include "machine/sim/key/SimKey.h"

#include "machine/sim/key/ByteOrder.h"
#include "machine/sim/key/MemoryStorage.h"
#include "os/Clock.h"

namespace machine::sim {

// Storage may be null; mediumProblem then reports no medium to every command that needs the
// medium.
SimKey::SimKey(KeySettings settings, std::shared_ptr<KeyStorage> storage)
    : settings_(std::move(settings)), storage_(std::move(storage)) {}

SimKey::SimKey(KeySettings settings)
    : SimKey(std::move(settings), std::make_shared<MemoryStorage>()) {}

CommandResult SimKey::execute(std::span<const uint8_t> cdb, std::span<uint8_t> data,
                              DataDirection direction) {
    // One mutex guards settings, fault rules, log and sense state, so commands from several
    // threads run one at a time and the accessors never see a half-done command.
    std::lock_guard lock(mutex_);
    const Exchange ex{cdb, data, direction};
    CommandResult result;
    std::optional<std::pair<uint32_t, uint32_t>> write;
    // The LBA and block count of a WRITE(10) are read only when the block is long enough to hold
    // them. They are passed to the fault rules so that a rule can target a written range; other
    // commands pass nullopt.
    if (cdb.size() >= 10 && cdb[0] == scsi::kWrite10)
        write = std::make_pair(getBe32(&cdb[2]), uint32_t{getBe16(&cdb[7])});
    // Gone and Vanish never reach the command handlers: Vanish first stores part of a WRITE, Fail
    // answers HARDWARE ERROR, and Run executes the command and may then alter the data it
    // returned.
    switch (faults_.onCommand(write)) {
        case KeyFaults::Verdict::Gone:
            result = CommandResult::deviceGone();
            break;
        case KeyFaults::Verdict::Vanish:
            writeHalfAndVanish(ex);
            result = CommandResult::deviceGone();
            break;
        case KeyFaults::Verdict::Fail:
            result = CommandResult::checkCondition(Sense::internalFailure());
            break;
        case KeyFaults::Verdict::Run:
            result = run(ex);
            garble(ex, result);
            break;
    }
    // Every command replaces the saved sense, so a good command, a gone key or a REQUEST SENSE
    // itself clears it. REQUEST SENSE therefore reports only the command just before it.
    pendingSense_ = result.status == scsi::kCheckCondition ? result.sense : Sense::none();
    // The log entry is written whatever the verdict, so refused commands and commands sent to a
    // gone key appear too, with the buffer size rather than the bytes moved.
    log_.add({std::vector<uint8_t>(cdb.begin(), cdb.end()), direction,
              static_cast<uint32_t>(data.size()), result});
    return result;
}

void SimKey::garble(const Exchange& ex, const CommandResult& result) {
    // Only good data-in replies that moved bytes are altered; errors and written data pass through
    // untouched.
    if (!result.good() || ex.direction != DataDirection::In || result.transferred == 0) return;
    std::optional<uint16_t> code;
    // The vendor code is bytes 1 and 2 in little-endian order, so bytes 0x00 0x01 give 0x0100.
    if (ex.cdb[0] == scsi::kVendor) code = static_cast<uint16_t>(ex.cdb[1] | ex.cdb[2] << 8);
    if (faults_.garbles(ex.cdb[0], code)) {
        for (uint32_t i = 0; i < result.transferred; ++i) ex.data[i] = faults_.noise();
    }
    // The rewrite hook sees the transferred bytes after any noise has been written over them.
    faults_.rewrite(ex.cdb, ex.data.first(result.transferred));
}

// A key pulled out in the middle of a WRITE: the first half of its sectors reached the flash.
void SimKey::writeHalfAndVanish(const Exchange& ex) {
    if (ex.cdb.size() < 10 || ex.cdb[0] != scsi::kWrite10) return;
    BlockTransfer t;
    // checkBlockTransfer returns a sense when it refuses, so a WRITE the key would reject, or one
    // whose sectors are set to fail, stores nothing.
    if (checkBlockTransfer(ex, true, t) || faults_.failsWrite(t.lba, t.count)) return;
    // The half is rounded down: a 5-sector WRITE stores 2 sectors, and a 1-sector WRITE stores
    // none.
    const uint32_t half = t.count / 2;
    if (half != 0) storage_->write(t.lba, ex.data.first(size_t{half} * KeyStorage::kSectorSize));
}

std::optional<Sense> SimKey::mediumProblem() const {
    // This runs with mutex_ already held. A missing medium is reported before becoming ready, and
    // because readyAtTick_ starts at 0 a new key is ready at once.
    if (!storage_ || settings_.sectorCount == 0) return Sense::mediumNotPresent();
    if (os::tickCount64() < readyAtTick_) return Sense::becomingReady();
    return std::nullopt;
}

KeySettings SimKey::settings() const {
    std::lock_guard lock(mutex_);
    return settings_;
}

void SimKey::setWriteProtected(bool on) {
    std::lock_guard lock(mutex_);
    settings_.writeProtected = on;
}

void SimKey::setPrivateZoneOpen(bool open) {
    std::lock_guard lock(mutex_);
    settings_.privateZoneOpen = open;
}

void SimKey::setDeviceStatus(DeviceStatusWords words) {
    std::lock_guard lock(mutex_);
    settings_.deviceStatus = words;
}

void SimKey::makeNotReady(uint32_t ms) {
    std::lock_guard lock(mutex_);
    // This replaces any earlier deadline, even one that lies further ahead.
    readyAtTick_ = os::tickCount64() + ms;
}

bool SimKey::isReady() const {
    std::lock_guard lock(mutex_);
    return !mediumProblem();
}

void SimKey::raiseUnitAttention() {
    std::lock_guard lock(mutex_);
    // The flag is consumed by whichever comes first: run, on a command other than INQUIRY or
    // REQUEST SENSE, or requestSense.
    unitAttention_ = true;
}

// Each fault setter goes through withFaults, which takes mutex_, so the rules never change in the
// middle of a command.
void SimKey::failCommand(uint32_t n) {
    withFaults([&](KeyFaults& f) { f.failCommand(n); });
}
void SimKey::failWritesAt(uint32_t lba) {
    withFaults([&](KeyFaults& f) { f.failWritesAt(lba); });
}
void SimKey::answerGarbage(uint8_t opcode) {
    withFaults([&](KeyFaults& f) { f.answerGarbage(opcode); });
}
void SimKey::rewriteReplies(KeyFaults::ReplyRewrite rewrite) {
    withFaults([&](KeyFaults& f) { f.rewriteReplies(std::move(rewrite)); });
}
void SimKey::answerGarbageForVendorCode(uint16_t code) {
    withFaults([&](KeyFaults& f) { f.answerGarbageForVendorCode(code); });
}
void SimKey::flagSenseReplies(uint8_t bits, uint32_t count) {
    withFaults([&](KeyFaults& f) { f.flagSenseReplies(bits, count); });
}
void SimKey::goAway() {
    withFaults([](KeyFaults& f) { f.goAway(); });
}
void SimKey::goAwayDuring(uint32_t n) {
    withFaults([&](KeyFaults& f) { f.goAwayDuring(n); });
}
void SimKey::comeBack() {
    withFaults([](KeyFaults& f) { f.comeBack(); });
}
void SimKey::clearFaults() {
    withFaults([](KeyFaults& f) { f.clear(); });
}

void SimKey::goAwayDuringWriteTo(uint32_t lba) {
    withFaults([lba](KeyFaults& f) { f.goAwayDuringWriteTo(lba); });
}

bool SimKey::fileSystemMayWrite(uint64_t lba, uint64_t count) const {
    std::lock_guard lock(mutex_);
    if (faults_.isGone()) return false;
    // A WRITE(10) cannot name an LBA or count beyond 32 bits, so no write-failure rule can match
    // one and the write is allowed; for example, lba 0x100000000 returns true.
    return lba > UINT32_MAX || count > UINT32_MAX ||
           !faults_.failsWrite(static_cast<uint32_t>(lba), static_cast<uint32_t>(count));
}

bool SimKey::isGone() const {
    std::lock_guard lock(mutex_);
    return faults_.isGone();
}

std::vector<LoggedCommand> SimKey::commandLog() const {
    std::lock_guard lock(mutex_);
    // The log is copied under the lock, so the caller can read it while commands keep running.
    return log_.entries();
}

uint64_t SimKey::commandCount() const {
    std::lock_guard lock(mutex_);
    return log_.total();
}

void SimKey::clearCommandLog() {
    std::lock_guard lock(mutex_);
    log_.clear();
}

}  // namespace machine::sim
