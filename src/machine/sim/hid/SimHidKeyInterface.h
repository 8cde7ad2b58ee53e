#pragma once
// A key's HID companion interface: the vendor commands of the key arrive as output reports and
// run on the same SimKey as their SCSI form, and the answers go back as input reports.
//
// Report protocol (the firmware's side of sdk/transport/HidCommandChannel.h): 63-byte reports,
// byte 0 the report identifier (0), bytes 1-62 the payload.
// - Header (the first output report of a command): code LE (0-1), data length LE (2-5), piece
//   count = data length / 62 + 1 (6-9), "TORM" (10-13), 1 when data comes from the key (14),
//   0 (15), parameters (16-22).
// - Data to the key: ceil(data length / 62) further output reports, 62 bytes of data each (the
//   last one zero-padded).
// - Data from the key: ceil(data length / 62) input reports, then the status report. A failed
//   command still sends its data reports (zeros), so the host's count of reports stays right.
// - Status report: code LE (0-1), status (2: 0 done, 1 the command failed, 2 malformed header),
//   sense key, ASC, ASCQ (3-5), bytes moved LE (6-9), "TORM" (10-13).
// A key that has gone away answers nothing.
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "machine/sim/hid/SimHidDevice.h"
#include "machine/sim/key/SimKey.h"
#include "machine/sim/storage/KeyAttachment.h"

namespace machine::sim {

namespace hidreport {
constexpr uint32_t kReportSize = 63;
constexpr uint32_t kPayloadSize = 62;
constexpr uint8_t kStatusDone = 0;
constexpr uint8_t kStatusFailed = 1;
constexpr uint8_t kStatusMalformed = 2;
}  // namespace hidreport

// The USB identity of the key maker's devices.
constexpr uint16_t kKeyVendorId = kSimKeyUsbVendorId;
constexpr uint16_t kKeyProductId = kSimKeyUsbProductId;

class SimHidKeyInterface : public SimHidDevice {
public:
    SimHidKeyInterface(std::shared_ptr<SimKey> key, HidIdentity identity,
                       HidCapabilities capabilities = keyCapabilities());

    // What the key's interface declares: 63-byte reports, 5 input and 69 output data indices,
    // three input values of the vendor pages 0xFF00, 0xFE00 and 0xFD00.
    static HidCapabilities keyCapabilities();
    // The maker's IDs, the INQUIRY texts without their padding blanks, and the key's serial.
    static HidIdentity keyIdentity(const KeySettings& settings);

    const std::shared_ptr<SimKey>& key() const { return key_; }

protected:
    bool onOutputReport(const std::vector<uint8_t>& report) override;

private:
    struct Command {
        uint16_t code = 0;
        uint32_t dataLength = 0;
        bool fromKey = false;
        uint8_t params[7] = {};
        std::vector<uint8_t> dataOut;  // what has arrived of the data to the key
    };

    void runCommand(const Command& command);
    void sendStatus(uint16_t code, uint8_t status, const Sense& sense, uint32_t moved);

    std::shared_ptr<SimKey> key_;
    std::mutex protocolMutex_;
    std::optional<Command> receiving_;  // a command whose data to the key is still arriving
};

}  // namespace machine::sim
