/*
 * Marks large keys with partition type 6 through the layout hook and sets up a request for a
 * bootable format.
 */
#include "StartupRequest.h"
#include "sdk/format/OnDiskFields.h"

namespace startup_test {

namespace pe = sdk::record::entry;
constexpr size_t kEntry = sdk::record::kPartitionEntry;

void StartupRequest::AdjustLayout(uint8_t* mbr, uint8_t*) {
    constexpr size_t kFirstPartitionType = kEntry + pe::kType;
    // sectors_ is usableBytes >> 9: a 524288-sector key is above 262140 and gets 6, a
    // 131072-sector key keeps the engine's type.
    if (sectors_ > kMaxSectorsKeepingType) mbr[kFirstPartitionType] = 6;
}

void SetUpBootableFormat(sdk::FormatRequest& request, const uint8_t* bootRecord,
                         bool sixHeads32Sectors) {
    if (sixHeads32Sectors) request.SetGeometry(6, 32);
    request.SetReuseLayout(0);
    request.SetBootSector(bootRecord);
    // No label entry from the engine, so mlabel later adds it after the system files.
    request.SetWriteLabelEntry(0);
}

}  // namespace startup_test
