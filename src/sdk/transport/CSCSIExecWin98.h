#pragma once
// The executor of Windows 98 and 98 SE: the USB storage driver's private request, with a 32-byte
// block (any unit) or a 36-byte block (a given logical unit, which only drivers from 6.0.1873.1
// on execute). Also the driver query that tells whether the unit is ready.
//
// The driver's version is read once, when a command for a given unit first needs it: commands
// for any unit never look at it.
#include <mutex>
#include <optional>

#include "sdk/transport/SCSIExec.h"

namespace machine {
class Machine;
}

namespace sdk {

class CSCSIExecWin98 : public SCSIExec {
public:
    // The verdict on the installed driver comes from the current machine.
    CSCSIExecWin98() = default;
    // With the verdict given.
    explicit CSCSIExecWin98(bool driverSupportsLun);

    bool Exec(machine::Handle handle, const uint8_t* cdb, uint32_t cdbLength, uint8_t* data,
              uint32_t dataLength, uint8_t direction, uint8_t lun) override;
    // True when the driver answers that the unit is ready.
    bool DriverQuery(machine::Handle handle);
    bool DriverReadyQuery(machine::Handle handle) override { return DriverQuery(handle); }

    // Reads the driver's version on first use.
    bool DriverSupportsLun();

private:
    std::once_flag decided_;
    std::optional<bool> driverSupportsLun_;
};

}  // namespace sdk
