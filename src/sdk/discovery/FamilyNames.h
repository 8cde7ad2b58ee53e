#pragma once
// The disk of a key below firmware 2.70 answers INQUIRY with the names of its flash family (one
// of the pairs the SCSI validator accepts), not with the names the key is sold under; those come
// with its HID interface. The application judges a key by its names, so a key first known by
// such a disk alone would be taken for another maker's.
#include "sdk/core/DeviceRecord.h"
#include "sdk/core/FirmwareVersion.h"

namespace sdk {

// Whether a disk of this INQUIRY revision names only its flash family.
bool DiskNamesOnlyItsFamily(const FirmwareVersion& revision);
// Whether the record is a volume's that such a disk named, as the validator filled it.
bool NamedOnlyByItsFamily(const DeviceRecord& record);

}  // namespace sdk
