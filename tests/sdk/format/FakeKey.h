#pragma once
// A key in memory behind the sector interface: sparse storage, a settable geometry and capacity,
// a record of every request, and a failure on the request a test picks.
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <vector>

#include "sdk/transport/SectorAccess.h"

namespace fmt_test {

using Sector = std::array<uint8_t, 512>;

struct KeyRequest {
    enum Op { Write, Read, Geometry, CapacityKiB, SectorCount };
    Op op;
    uint32_t lba = 0;
    uint32_t count = 0;
    bool operator==(const KeyRequest&) const = default;
};

class FakeKey : public sdk::SectorAccess {
public:
    // A key of `sectors` sectors reporting 63 sectors per track and 16 heads.
    explicit FakeKey(uint32_t sectors);

    uint32_t Write(machine::Handle handle, const uint8_t* buffer, uint32_t lba,
                   uint8_t count) override;
    uint32_t Read(machine::Handle handle, uint8_t* buffer, uint32_t lba, uint8_t count) override;
    uint32_t GetGeometry(machine::Handle handle, uint8_t& sectorsPerTrack, uint16_t& cylinders,
                         uint8_t& heads) override;
    uint32_t GetCapacityKiB(machine::Handle handle) override;
    uint32_t GetSectorCount(machine::Handle handle) override;

    // What the key answers.
    uint32_t sectorCount;
    uint32_t capacityKiB;
    uint32_t geometryResult = 0;
    uint8_t sectorsPerTrack = 63;
    uint16_t cylinders;
    uint8_t heads = 16;
    // A request for which this answers true fails with 3 (index: position in `requests`).
    std::function<bool(const KeyRequest&, size_t index)> fail;

    std::vector<KeyRequest> requests;
    std::vector<machine::Handle> handles;
    std::vector<KeyRequest> writes() const;

    Sector sector(uint32_t lba) const;  // zeros where nothing was written
    void setSector(uint32_t lba, const Sector& data);
    // True when no sector in [first, first + count) holds anything but zeros.
    bool allZero(uint32_t first, uint32_t count) const;
    // A sparse raw image of `count` sectors starting at `first` (the whole key by default).
    void saveImage(const std::filesystem::path& path, uint32_t first = 0, uint32_t count = 0) const;

private:
    bool record(KeyRequest request);

    std::map<uint32_t, Sector> storage_;
};

}  // namespace fmt_test
