#pragma once
// The format request of a start-up disk: the engine's request with the key's usable sectors.
// Its hook gives a key of more than 262,140 usable sectors partition type 6 (FAT16) in place
// of the type the engine chose (0x0E for such a key); smaller keys keep the engine's type.
#include <cstdint>

#include "sdk/format/FormatRequest.h"
#include "sdk/format/OnDiskFields.h"

namespace bootutility::job {

class CBootableFormatRequest : public sdk::FormatRequest {
public:
    // Up to this many usable sectors the engine's partition type stands.
    static constexpr uint64_t kMaxSectorsKeepingType = 262140;  // 0x3FFFC
    static constexpr size_t kFirstPartitionType =
        sdk::record::kPartitionEntry + sdk::record::entry::kType;
    static constexpr uint8_t kBootablePartitionType = 6;

    // usableBytes: the public area that QueryDepositArea reports (0 when it could not say).
    explicit CBootableFormatRequest(uint64_t usableBytes) : sectors_(usableBytes >> 9) {}

    uint64_t Sectors() const { return sectors_; }
    void AdjustLayout(uint8_t* mbr, uint8_t* bootSectors) override;

private:
    uint64_t sectors_;
};

}  // namespace bootutility::job
