/*
 * Runs one vendor command over a key's HID interface. Execute takes the key's named mutex and
 * cached handle from CHIDHandleMgr. exchange then writes the header report and any outgoing
 * pieces, reads any incoming pieces, and finally reads the status report. Each write tells the
 * report channel how many replies to expect, so the reader thread is already waiting when the key
 * answers.
 */
#include "sdk/transport/HidCommandChannel.h"

#include <algorithm>
#include <cstring>

#include "sdk/core/DeviceRecord.h"
#include "sdk/transport/HIDHandleMgr.h"
#include "sdk/support/SyncMutex.h"
#include "sdk/transport/HidDeviceFile.h"
#include "sdk/transport/HidReportChannel.h"

namespace sdk {

namespace {

using namespace hidcommand;
using Report = std::array<uint8_t, kHidReportSize>;

constexpr char kSignature[4] = {'T', 'O', 'R', 'M'};

void putLe32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// The caller makes up to six reads, and the reader thread goes on reading after each failure for
// as long, so a retried read can still get its report.
static_assert(kReadRetries + 1 == kHidReadAttempts, "the reader reads on as long as we try");

// Rounds up: 100 bytes give 2 pieces, and 0 gives 0.
uint32_t pieceCount(uint32_t length) { return (length + kPayloadSize - 1) / kPayloadSize; }

bool readWithRetries(CHidReportChannel& channel, Report& report) {
    for (uint32_t attempt = 0; attempt <= kReadRetries; ++attempt)
        if (channel.ReadReport(report.data(), kHidReportSize)) return true;
    return false;
}

// The exchange itself, with the mutex held and the interface open.
bool exchange(CHidDeviceFile& file, HidVendorCommand& command) {
    CHidReportChannel channel;
    channel.Prepare();
    const uint32_t pieces = command.data != nullptr ? pieceCount(command.dataLength) : 0;
    const bool dataIn = command.fromKey && pieces > 0;
    const bool dataOut = !command.fromKey && pieces > 0;
    // Replies expected: from the key, 100 bytes make 2 pieces, so the header expects 3 (2 data
    // reports and the status). With no data the header expects 1. Toward the key the header
    // expects 0 and only the last piece expects 1.
    const Report header = CHidCommandChannel::HeaderReport(command);
    // The key answers after the header (data in, or no data) or after the last piece out.
    if (!channel.WriteReport(file, header.data(), dataOut ? 0 : (dataIn ? pieces : 0) + 1))
        return false;
    for (uint32_t i = 0; dataOut && i < pieces; ++i) {
        Report piece{};
        const uint32_t offset = i * kPayloadSize;
        // The last piece carries the rest; for example, 100 bytes go as 62 then 38, zero-padded.
        const uint32_t n = std::min(kPayloadSize, command.dataLength - offset);
        std::memcpy(piece.data() + 1, command.data + offset, n);
        if (!channel.WriteReport(file, piece.data(), i + 1 == pieces ? 1 : 0)) return false;
    }
    for (uint32_t i = 0; dataIn && i < pieces; ++i) {
        Report piece{};
        if (!readWithRetries(channel, piece)) return false;
        const uint32_t offset = i * kPayloadSize;
        const uint32_t n = std::min(kPayloadSize, command.dataLength - offset);
        // Byte 0 of a report is its identifier, so the payload starts at byte 1.
        std::memcpy(command.data + offset, piece.data() + 1, n);
    }
    Report status{};
    if (!readWithRetries(channel, status)) return false;
    // After the identifier byte, the code sits in report bytes 1-2 and the status in byte 3.
    const uint16_t code = static_cast<uint16_t>(status[1] | status[2] << 8);
    return code == command.code && status[3] == 0;
}

}  // namespace

std::array<uint8_t, 63> CHidCommandChannel::HeaderReport(const HidVendorCommand& command) {
    Report report{};
    uint8_t* h = report.data() + 1;
    h[0] = static_cast<uint8_t>(command.code);
    h[1] = static_cast<uint8_t>(command.code >> 8);
    putLe32(h + 2, command.dataLength);
    // For example, 100 bytes give 100 / 62 + 1 = 2.
    putLe32(h + 6, command.dataLength / kPayloadSize + 1);
    std::memcpy(h + 10, kSignature, sizeof kSignature);
    h[14] = command.fromKey ? 1 : 0;
    h[15] = 0;
    std::memcpy(h + 16, command.params.data(), command.params.size());
    return report;
}

bool CHidCommandChannel::Execute(const DeviceRecord& device, HidVendorCommand& command) {
    // Data without a buffer is refused before any lock is taken; a null buffer with length 0 means
    // there is no data phase.
    if (command.dataLength > 0 && command.data == nullptr) return false;
    CHIDHandleMgr& manager = CHIDHandleMgr::Instance();
    // Without the key's mutex the exchange could interleave with another one: refuse it.
    const std::shared_ptr<CSyncMutex> mutex = manager.getMutexOf(device.Serial());
    if (!mutex || mutex->Lock() != 0) return false;
    bool ok = false;
    const std::shared_ptr<CHidDeviceFile> file = manager.GetHandle(device);
    if (file && file->Open() != machine::kInvalidHandle) ok = exchange(*file, command);
    // Once the lock is taken, the mutex is released on every path.
    mutex->Unlock();
    return ok;
}

}  // namespace sdk
