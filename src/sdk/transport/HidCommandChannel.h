#pragma once
// Vendor commands over a key's HID interface (HID-only mode): the same code, parameters and
// data phase as the 14-byte vendor CDB, carried in 63-byte reports. The whole exchange holds the
// key's HID mutex (CHIDHandleMgr), so two threads, or two processes, never interleave reports
// of two commands on one key.
//
// Reports: byte 0 is the report identifier (0), bytes 1-62 the payload.
// - Only the first report of a command carries the 23-byte header: code LE (0-1), data length
//   (2-5), data length / 62 + 1 (6-9), "TORM" (10-13), 1 when the data comes from the key (14),
//   0 (15), the seven parameters (16-22).
// - Data to the key follows in ceil(length / 62) reports of 62 bytes (the last zero-padded).
//   Data from the key comes back in ceil(length / 62) input reports.
// - Then the key sends one status report: code LE (0-1), status (2; 0 = done), sense key, ASC
//   and ASCQ (3-5), bytes moved LE (6-9), "TORM" (10-13). The command succeeded when the code is
//   the command's and the status 0.
// A read that fails is tried up to five more times.
#include <array>
#include <cstdint>

namespace sdk {

class DeviceRecord;

struct HidVendorCommand {
    uint16_t code = 0;
    std::array<uint8_t, 7> params{};
    bool fromKey = false;       // direction of the data phase
    uint8_t* data = nullptr;    // dataLength bytes (the reply lands here when fromKey)
    uint32_t dataLength = 0;
};

namespace hidcommand {
constexpr uint32_t kPayloadSize = 62;
constexpr uint32_t kHeaderSize = 23;
constexpr uint32_t kReadRetries = 5;
}  // namespace hidcommand

class CHidCommandChannel {
public:
    // Runs the command on the HID interface of the record (its slot-0 path and its serial).
    static bool Execute(const DeviceRecord& device, HidVendorCommand& command);
    // The first report of a command.
    static std::array<uint8_t, 63> HeaderReport(const HidVendorCommand& command);
};

}  // namespace sdk
