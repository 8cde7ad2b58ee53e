#pragma once
// The application's description of one format: owned and filled by the application, read by the
// SDK during one Format call. The setters store what they are given; the engine decides what a
// value means when it builds the layout.
#include <array>
#include <cstdint>
#include <string_view>

#include "sdk/format/SdkRequest.h"

namespace sdk {

class FormatRequest : public SdkRequest {
public:
    static constexpr int32_t kKind = 1;
    static constexpr size_t kRecordSize = 512;
    static constexpr size_t kLabelSize = 11;

    FormatRequest();

    // Base hook: leaves both records as the engine built them.
    void AdjustLayout(uint8_t* mbr, uint8_t* bootSectors) override;

    void SetReuseLayout(uint8_t flag) { reuseLayout = flag; }
    uint8_t GetReuseLayout() const { return reuseLayout; }

    uint8_t HasCustomMbr() const { return hasCustomMbr; }
    const uint8_t* GetCustomMbr() const { return customMbr.data(); }

    // Copies kRecordSize bytes.
    void SetBootSector(const uint8_t* sector);
    uint8_t HasCustomBootSector() const { return hasCustomBootSector; }
    const uint8_t* GetCustomBootSector() const { return customBootSector.data(); }

    void SetActivePartition(uint8_t flag) { activePartition = flag; }
    uint8_t GetActivePartition() const { return activePartition; }

    // At most 11 characters, NUL-padded; also asks for the root directory's label entry.
    void SetLabel(std::string_view text);
    const uint8_t* GetLabel() const { return label.data(); }

    void SetWriteLabelEntry(uint8_t flag) { writeLabelEntry = flag; }
    uint8_t GetWriteLabelEntry() const { return writeLabelEntry; }

    void SetGeometry(uint8_t heads, uint16_t sectorsPerTrack);
    void GetGeometry(uint8_t& heads, uint16_t& sectorsPerTrack) const;
    uint8_t HasCustomGeometry() const { return hasCustomGeometry; }

protected:
    uint8_t hasCustomMbr = 0;
    uint8_t hasCustomBootSector = 0;
    std::array<uint8_t, kRecordSize> customMbr{};
    std::array<uint8_t, kRecordSize> customBootSector{};
    uint8_t reuseLayout = 1;
    uint8_t activePartition = 1;
    std::array<uint8_t, kLabelSize> label{};
    uint8_t writeLabelEntry = 1;
    uint8_t hasCustomGeometry = 0;
    uint8_t customHeads = 0;
    uint16_t customSectorsPerTrack = 0;
};

}  // namespace sdk
