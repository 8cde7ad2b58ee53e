#pragma once
// The request of a bootable format as the format job sets it up: the layout always written anew,
// the start-up disk's boot record (BIN 214) as the boot sector, no label entry from the engine
// (the label is set after the system files), the partition marked active, and the 6-head/
// 32-sector geometry only when the host needs it. Its hook marks a key of more than 262,140
// usable sectors with partition type 6. Stands in for the job's own request in these tests.
#include <cstdint>
#include <memory>

#include "sdk/format/FormatRequest.h"

namespace startup_test {

class StartupRequest : public sdk::FormatRequest {
public:
    // Up to this many usable sectors the engine's own partition type stands.
    static constexpr uint64_t kMaxSectorsKeepingType = 262140;

    explicit StartupRequest(uint64_t usableBytes) : sectors_(usableBytes >> 9) {}

    void AdjustLayout(uint8_t* mbr, uint8_t* bootSectors) override;

private:
    uint64_t sectors_;
};

// bootRecord: the 512 bytes of BIN 214.
void SetUpBootableFormat(sdk::FormatRequest& request, const uint8_t* bootRecord,
                         bool sixHeads32Sectors);

}  // namespace startup_test
