/*
 * Simulates the ASPI library. loadLibrary and freeLibrary keep a load count, and getProcAddress
 * hands out closures for the support-info and send-command entry points. send checks an SRB, then
 * either completes it at once or queues it for a single worker thread. Completion runs the CDB on
 * the unit the stack maps to the adapter and target, writes the results into the caller's SRB,
 * logs the request and signals the post event. Test switches can uninstall the library, remove
 * entry points, force the support status, make send throw or make commands complete synchronously.
 */
#include "machine/sim/storage/SimAspiLibrary.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "machine/AddressWindow.h"
#include "machine/Aspi.h"
#include "machine/LastError.h"
#include "machine/SystemErrors.h"
#include "machine/LittleEndian.h"
#include "machine/sim/storage/SimStorageStack.h"
#include "machine/sim/storage/SimStorageTypes.h"

namespace machine::sim {

namespace {

constexpr ModuleHandle kModule = 0x7E000000;

bool sameName(const std::string& a, const std::string& b) {
    // Names match only when they have equal length and equal letters after upperLetter.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return upperLetter(x) == upperLetter(y);
           });
}

}  // namespace

SimAspiLibrary::SimAspiLibrary(SimStorageStack& stack, bool installed)
    : stack_(stack), installed_(installed) {}

SimAspiLibrary::~SimAspiLibrary() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    // serve returns only when the queue is empty, so commands still queued complete before the
    // join returns.
    wake_.notify_all();
    if (worker_.joinable()) worker_.join();
}

ModuleHandle SimAspiLibrary::loadLibrary(const std::string& name) {
    std::lock_guard lock(mutex_);
    // An uninstalled library, or any other name, fails as a missing module and leaves the load
    // count unchanged.
    if (!installed_ || !sameName(name, aspi::kLibraryName)) {
        setLastError(kErrorModNotFound);
        return 0;
    }
    ++loads_;
    return kModule;
}

bool SimAspiLibrary::freeLibrary(ModuleHandle module) {
    std::lock_guard lock(mutex_);
    // A free with no outstanding load fails, so loads and frees must pair up.
    if (module != kModule || loads_ == 0) {
        setLastError(kErrorInvalidHandle);
        return false;
    }
    --loads_;
    return true;
}

ProcAddress SimAspiLibrary::getProcAddress(ModuleHandle module, const std::string& name) {
    std::lock_guard lock(mutex_);
    if (module != kModule || loads_ == 0) {
        setLastError(kErrorInvalidHandle);
        return {};
    }
    // A removed name and an unknown name both fail with procedure-not-found. The closures capture
    // this, so they must not be called after the library is destroyed.
    if (removed_.count(name) == 0) {
        if (name == aspi::kGetSupportInfo) return [this](void*) { return supportInfo(); };
        if (name == aspi::kSendCommand) return [this](void* srb) { return send(srb); };
    }
    setLastError(kErrorProcNotFound);
    return {};
}

uint32_t SimAspiLibrary::supportInfo() {
    // The count is read before the lock is taken and capped at 255 to fit the low byte. The status
    // goes in the next byte, so two adapters give (status << 8) | 2.
    const unsigned adapters = std::min(stack_.aspiAdapterCount(), 255u);
    std::lock_guard lock(mutex_);
    const uint8_t status = forcedStatus_.value_or(adapters != 0 ? aspi::kStatusCompleted
                                                                : aspi::kStatusNoAdapters);
    return uint32_t{status} << 8 | adapters;
}

// The checks the library makes before it takes a command; pending when it takes it.
uint8_t SimAspiLibrary::check(const uint8_t* srb) const {
    // Checks run in this order, and the first one that fails names the status: command, adapter,
    // device (LUN must be 0), then the SRB fields together.
    if (srb[aspi::kSrbCmd] != aspi::kCommandExecute) return aspi::kStatusInvalidCommand;
    if (srb[aspi::kSrbHaId] >= stack_.aspiAdapterCount()) return aspi::kStatusInvalidAdapter;
    if (srb[aspi::kSrbLun] != 0 || !stack_.aspiUnit(srb[aspi::kSrbHaId], srb[aspi::kSrbTarget]))
        return aspi::kStatusNoDevice;
    const uint8_t flags = srb[aspi::kSrbFlags];
    const uint32_t length = getLe32(srb + aspi::kSrbBufLen);
    const bool badBuffer =
        length != 0 && addressWindow().resolve(getLe32(srb + aspi::kSrbBufPointer), length) == nullptr;
    const bool badEvent = (flags & aspi::kFlagEventNotify) != 0 &&
                          !addressWindow().isEvent(getLe32(srb + aspi::kSrbPostProc));
    if (srb[aspi::kSrbCdbLen] == 0 || srb[aspi::kSrbCdbLen] > 16 ||
        srb[aspi::kSrbSenseLen] > aspi::kSrbSenseAreaSize ||
        ((flags & aspi::kFlagDataIn) && (flags & aspi::kFlagDataOut)) || badBuffer || badEvent)
        return aspi::kStatusInvalidSrb;
    return aspi::kStatusPending;
}

uint32_t SimAspiLibrary::send(void* block) {
    auto* srb = static_cast<uint8_t*>(block);
    bool synchronous = false;
    {
        std::lock_guard lock(mutex_);
        // The throw happens before the SRB is touched or logged.
        if (throwOnSend_) throw std::runtime_error("the ASPI library failed inside a command");
        synchronous = synchronous_;
    }
    if (srb == nullptr) return aspi::kStatusInvalidSrb;
    const uint8_t status = check(srb);
    // A rejected SRB is logged with its status as the error and no CDB. The status is written back
    // and nothing runs.
    if (status != aspi::kStatusPending) {
        IoRequestRecord record;
        record.kind = IoRequestRecord::Kind::Aspi;
        record.input.assign(srb, srb + aspi::kSrbSize);
        record.error = status;
        stack_.requestLog().add(std::move(record));
        srb[aspi::kSrbStatus] = status;
        return status;
    }
    // The SRB is marked pending first, so a caller polling it sees pending until complete writes
    // the final status.
    srb[aspi::kSrbStatus] = aspi::kStatusPending;
    if (synchronous) {
        complete(srb);
        // By this point the post event, if asked for, has already been signalled.
        return srb[aspi::kSrbStatus];
    }
    {
        std::lock_guard lock(mutex_);
        pending_.push_back(srb);
        // The worker starts with the first asynchronous command and runs until the destructor
        // stops it.
        if (!worker_.joinable()) worker_ = std::thread([this] { serve(); });
    }
    wake_.notify_one();
    return aspi::kStatusPending;
}

// Runs the command of a taken block, fills in its results, then its status, then posts.
void SimAspiLibrary::complete(uint8_t* srb) {
    IoRequestRecord record;
    record.kind = IoRequestRecord::Kind::Aspi;
    record.input.assign(srb, srb + aspi::kSrbSize);
    const uint8_t flags = srb[aspi::kSrbFlags];
    const uint32_t length = getLe32(srb + aspi::kSrbBufLen);
    // The buffer pointer and unit are resolved again here, because the key may have gone between
    // check and completion.
    uint8_t* data = length != 0 ? addressWindow().resolve(getLe32(srb + aspi::kSrbBufPointer), length)
                                : nullptr;
    record.cdb.assign(srb + aspi::kSrbCdb, srb + aspi::kSrbCdb + srb[aspi::kSrbCdbLen]);
    DataDirection direction = DataDirection::None;
    // Data-out wins over everything else. Otherwise any nonzero length means data-in, so a data-in
    // flag with zero length transfers nothing.
    if (flags & aspi::kFlagDataOut) direction = DataDirection::Out;
    else if (length != 0) direction = DataDirection::In;

    uint8_t status = aspi::kStatusError;
    const auto unit = stack_.aspiUnit(srb[aspi::kSrbHaId], srb[aspi::kSrbTarget]);
    if (unit) record.key = stack_.aspiKey(srb[aspi::kSrbHaId]);
    const CommandResult r = unit ? unit->execute(record.cdb, {data, length}, direction)
                                 : CommandResult::deviceGone();
    if (r.outcome == Outcome::DeviceGone) {
        // A gone device reports a selection timeout in the host-adapter status, and the overall
        // status stays error.
        srb[aspi::kSrbHaStat] = aspi::kAdapterSelectionTimeout;
    } else {
        srb[aspi::kSrbTargStat] = r.status;
        if (r.good()) {
            status = aspi::kStatusCompleted;
            // Only successful sector writes are reported to the stack.
            if (isSectorWrite(record.cdb)) stack_.noteSectorsWritten(*unit);
        } else if (r.status == scsi::kCheckCondition) {
            const SenseData sense = r.senseData();
            // Sense is copied up to the SRB's requested length, never past the sense area.
            std::memcpy(srb + aspi::kSrbSenseArea, sense.data(),
                        std::min<size_t>(srb[aspi::kSrbSenseLen], aspi::kSrbSenseAreaSize));
        }
    }
    record.succeeded = status == aspi::kStatusCompleted;
    record.error = status;
    stack_.requestLog().add(std::move(record));
    // The status is written after the results and before the event is signalled, so a caller woken
    // by the event or polling the status finds the results already in place.
    srb[aspi::kSrbStatus] = status;
    if (flags & aspi::kFlagEventNotify) addressWindow().signal(getLe32(srb + aspi::kSrbPostProc));
}

void SimAspiLibrary::serve() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !pending_.empty(); });
        // Returns only when stopping with nothing queued.
        if (pending_.empty()) return;
        uint8_t* srb = pending_.front();
        pending_.pop_front();
        // The lock is released while a command runs, so send and the test switches are not blocked
        // meanwhile.
        lock.unlock();
        complete(srb);
        lock.lock();
    }
}

void SimAspiLibrary::setInstalled(bool installed) {
    std::lock_guard lock(mutex_);
    installed_ = installed;
}

void SimAspiLibrary::removeEntryPoint(const std::string& name) {
    std::lock_guard lock(mutex_);
    removed_.insert(name);
}

void SimAspiLibrary::forceSupportStatus(std::optional<uint8_t> status) {
    std::lock_guard lock(mutex_);
    forcedStatus_ = status;
}

void SimAspiLibrary::throwOnSend(bool on) {
    std::lock_guard lock(mutex_);
    throwOnSend_ = on;
}

void SimAspiLibrary::completeSynchronously(bool on) {
    std::lock_guard lock(mutex_);
    synchronous_ = on;
}

int SimAspiLibrary::loadCount() const {
    std::lock_guard lock(mutex_);
    return loads_;
}

}  // namespace machine::sim
