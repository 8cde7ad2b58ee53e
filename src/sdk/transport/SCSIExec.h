#pragma once
// A SCSI command executor of one Windows family: runs one command on an open handle of the key
// (DeviceFile). False for any failure: the call refused, a nonzero SCSI or driver status, an
// ASPI status other than completed. Never throws.
#include <cstdint>

#include "machine/Handle.h"

namespace sdk {

class SCSIExec {
public:
    virtual ~SCSIExec() = default;
    virtual bool Exec(machine::Handle handle, const uint8_t* cdb, uint32_t cdbLength,
                      uint8_t* data, uint32_t dataLength, uint8_t direction, uint8_t lun) = 0;

    // What only some families' executors can do; the others answer as having none of it.
    // Makes the executor ready for commands (a library to load); true when it is.
    virtual bool Prepare() { return true; }
    // The host adapters the executor reaches (ASPI); 0 when it does not count them.
    virtual uint32_t HostAdapterCount() { return 0; }
    // Asks the storage driver itself whether the unit is ready; false when it cannot tell.
    virtual bool DriverReadyQuery(machine::Handle) { return false; }
};

}  // namespace sdk
