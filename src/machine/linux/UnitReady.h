#pragma once
// Whether a disk's medium may be read now, asked with TEST UNIT READY through its SCSI generic
// node. The kernel's block layer retries a read of a medium that says it is becoming ready for
// minutes before it gives up; this question is answered at once. A key's volume is read through
// its disk node only when the key did not say it is not ready, so a key that never comes back
// after a format fails fast.
#include <scsi/sg.h>

#include <cstdint>
#include <span>
#include <string>

namespace machine::linuxhost {

enum class UnitReadiness { Ready, NotReady, Unknown };

// The answer of a completed TEST UNIT READY, from its sg result and the sense bytes it wrote:
// Ready for GOOD; NotReady for CHECK CONDITION with the sense key NOT READY (fixed or
// descriptor sense); Unknown for anything else (a unit attention, a transport failure, no sense).
UnitReadiness readinessOf(const sg_io_hdr_t& done, std::span<const uint8_t> sense);

// Asks the device behind sgNode; Unknown when the node cannot be opened or the call fails.
UnitReadiness askUnitReady(const std::string& sgNode);

}  // namespace machine::linuxhost
