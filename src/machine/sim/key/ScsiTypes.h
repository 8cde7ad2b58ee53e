#pragma once
// What passes between a device I/O layer and a simulated key: the data direction of a command,
// the key's answer (SCSI status, sense, bytes moved) and the sense codes the key uses.
#include <array>
#include <cstddef>
#include <cstdint>

namespace machine::sim {

enum class DataDirection : uint8_t {
    None,  // no data phase
    In,    // from the key into the caller's buffer
    Out,   // from the caller's buffer to the key
};

enum class Outcome : uint8_t {
    Completed,   // the key answered; see status
    DeviceGone,  // the key has vanished: no status at all, the transport fails the call
};

namespace scsi {
constexpr uint8_t kGood = 0x00;
constexpr uint8_t kCheckCondition = 0x02;

constexpr uint8_t kNoSense = 0x0;
constexpr uint8_t kNotReady = 0x2;
constexpr uint8_t kMediumError = 0x3;
constexpr uint8_t kHardwareError = 0x4;
constexpr uint8_t kIllegalRequest = 0x5;
constexpr uint8_t kUnitAttention = 0x6;
constexpr uint8_t kDataProtect = 0x7;

constexpr uint8_t kTestUnitReady = 0x00;
constexpr uint8_t kRequestSense = 0x03;
constexpr uint8_t kInquiry = 0x12;
constexpr uint8_t kReadCapacity10 = 0x25;
constexpr uint8_t kRead10 = 0x28;
constexpr uint8_t kWrite10 = 0x2A;
constexpr uint8_t kModeSense10 = 0x5A;
constexpr uint8_t kMaintenanceIn = 0xA3;
constexpr uint8_t kVendor = 0xFF;

constexpr uint8_t kIdentifyServiceAction = 0x05;
constexpr uint8_t kFlexibleDiskPage = 0x05;
constexpr uint8_t kAllPages = 0x3F;
}  // namespace scsi

// Sense key with additional sense code and qualifier.
struct Sense {
    uint8_t key = scsi::kNoSense;
    uint8_t asc = 0;
    uint8_t ascq = 0;

    bool operator==(const Sense&) const = default;

    static constexpr Sense none() { return {}; }
    static constexpr Sense invalidOpcode() { return {scsi::kIllegalRequest, 0x20, 0x00}; }
    static constexpr Sense invalidFieldInCdb() { return {scsi::kIllegalRequest, 0x24, 0x00}; }
    static constexpr Sense lbaOutOfRange() { return {scsi::kIllegalRequest, 0x21, 0x00}; }
    static constexpr Sense savingNotSupported() { return {scsi::kIllegalRequest, 0x39, 0x00}; }
    static constexpr Sense writeProtected() { return {scsi::kDataProtect, 0x27, 0x00}; }
    static constexpr Sense becomingReady() { return {scsi::kNotReady, 0x04, 0x01}; }
    static constexpr Sense mediumNotPresent() { return {scsi::kNotReady, 0x3A, 0x00}; }
    static constexpr Sense writeError() { return {scsi::kMediumError, 0x0C, 0x00}; }
    static constexpr Sense readError() { return {scsi::kMediumError, 0x11, 0x00}; }
    static constexpr Sense internalFailure() { return {scsi::kHardwareError, 0x44, 0x00}; }
    static constexpr Sense powerOnReset() { return {scsi::kUnitAttention, 0x29, 0x00}; }
};

// Fixed-format sense data as REQUEST SENSE returns it: 18 bytes, sense key alone in byte 2.
constexpr size_t kSenseDataLength = 18;
using SenseData = std::array<uint8_t, kSenseDataLength>;

inline SenseData fixedFormatSense(const Sense& sense) {
    SenseData d{};
    d[0] = 0x70;  // current error, fixed format
    d[2] = sense.key;
    d[7] = kSenseDataLength - 8;  // additional sense length
    d[12] = sense.asc;
    d[13] = sense.ascq;
    return d;
}

// The key's answer to one command.
struct CommandResult {
    Outcome outcome = Outcome::Completed;
    uint8_t status = scsi::kGood;
    // Bytes moved in the data phase (in either direction); the rest of the buffer is untouched.
    uint32_t transferred = 0;
    // With CHECK CONDITION: the sense, as a transport with automatic sense delivers it.
    Sense sense;

    static CommandResult goodWith(uint32_t transferred) {
        CommandResult r;
        r.transferred = transferred;
        return r;
    }
    static CommandResult checkCondition(const Sense& sense) {
        CommandResult r;
        r.status = scsi::kCheckCondition;
        r.sense = sense;
        return r;
    }
    static CommandResult deviceGone() {
        CommandResult r;
        r.outcome = Outcome::DeviceGone;
        return r;
    }

    bool good() const { return outcome == Outcome::Completed && status == scsi::kGood; }
    SenseData senseData() const { return fixedFormatSense(sense); }
};

}  // namespace machine::sim
