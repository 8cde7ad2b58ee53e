/*
 * Simulates a key behind the sector interface. Every call first logs its handle and a KeyRequest,
 * then asks the test's fail predicate, and only then answers from the public fields or from the
 * sector map. The map is keyed by LBA and holds only sectors with a nonzero byte, so untouched
 * sectors read as zeros. Write and Read go through setSector and sector, so data written by the
 * code under test follows the same zero-dropping rule as data a test plants, and allZero and
 * saveImage can treat every absent entry as zeros.
 */
#include "FakeKey.h"

#include <algorithm>
#include <cstring>
#include <fstream>

namespace fmt_test {

// Capacity is half the sector count in KiB, and cylinders assume 63 * 16 = 1008 sectors each,
// truncated: 250000 sectors give 125000 KiB and 248 cylinders.
FakeKey::FakeKey(uint32_t sectors)
    : sectorCount(sectors), capacityKiB(sectors / 2), cylinders(static_cast<uint16_t>(sectors / (63 * 16))) {}

bool FakeKey::record(KeyRequest request) {
    requests.push_back(request);
    // The index handed to the predicate is the new request's position in requests, so a predicate
    // can pick out the nth call; true from the predicate makes this return false.
    return !(fail && fail(request, requests.size() - 1));
}

uint32_t FakeKey::Write(machine::Handle handle, const uint8_t* buffer, uint32_t lba,
                        uint8_t count) {
    handles.push_back(handle);
    // Widening lba keeps lba + count from wrapping near 2^32. A range past the end fails with 3
    // after it has been logged and writes nothing.
    if (!record({KeyRequest::Write, lba, count}) || uint64_t{lba} + count > sectorCount) return 3;
    for (uint32_t i = 0; i < count; ++i) {
        Sector s;
        std::memcpy(s.data(), buffer + i * 512, 512);
        setSector(lba + i, s);
    }
    return 0;
}

uint32_t FakeKey::Read(machine::Handle handle, uint8_t* buffer, uint32_t lba, uint8_t count) {
    handles.push_back(handle);
    if (!record({KeyRequest::Read, lba, count}) || uint64_t{lba} + count > sectorCount) return 3;
    for (uint32_t i = 0; i < count; ++i) {
        const Sector s = sector(lba + i);
        std::memcpy(buffer + i * 512, s.data(), 512);
    }
    return 0;
}

uint32_t FakeKey::GetGeometry(machine::Handle handle, uint8_t& s, uint16_t& c, uint8_t& h) {
    handles.push_back(handle);
    if (!record({KeyRequest::Geometry}) || geometryResult != 0) {
        // A set geometryResult is returned as it is, even when the predicate also fires; only a
        // predicate failure on its own gives 3.
        return geometryResult != 0 ? geometryResult : 3;
    }
    s = sectorsPerTrack;
    c = cylinders;
    h = heads;
    return 0;
}

uint32_t FakeKey::GetCapacityKiB(machine::Handle handle) {
    handles.push_back(handle);
    // A request the predicate fails answers 0 instead of an error code, as GetSectorCount does.
    return record({KeyRequest::CapacityKiB}) ? capacityKiB : 0;
}

uint32_t FakeKey::GetSectorCount(machine::Handle handle) {
    handles.push_back(handle);
    return record({KeyRequest::SectorCount}) ? sectorCount : 0;
}

std::vector<KeyRequest> FakeKey::writes() const {
    std::vector<KeyRequest> out;
    std::copy_if(requests.begin(), requests.end(), std::back_inserter(out),
                 [](const KeyRequest& r) { return r.op == KeyRequest::Write; });
    return out;
}

Sector FakeKey::sector(uint32_t lba) const {
    const auto it = storage_.find(lba);
    return it == storage_.end() ? Sector{} : it->second;
}

void FakeKey::setSector(uint32_t lba, const Sector& data) {
    // Dropping all-zero sectors keeps only sectors with data in storage_, which allZero and
    // saveImage rely on.
    if (std::all_of(data.begin(), data.end(), [](uint8_t b) { return b == 0; })) {
        storage_.erase(lba);
    } else {
        storage_[lba] = data;
    }
}

bool FakeKey::allZero(uint32_t first, uint32_t count) const {
    const auto it = storage_.lower_bound(first);
    // Only nonzero sectors are stored, so the range is all zero when the first stored LBA at or
    // after first lies at or past first + count.
    return it == storage_.end() || it->first >= uint64_t{first} + count;
}

void FakeKey::saveImage(const std::filesystem::path& path, uint32_t first, uint32_t count) const {
    // A count of 0 means from first to the end of the key.
    if (count == 0) count = sectorCount - first;
    {
        // The file is created and truncated in its own scope so that it is closed before
        // resize_file sets its length.
        std::ofstream create(path, std::ios::binary | std::ios::trunc);
    }
    // Sizing the file first leaves every sector without an entry as zeros, so only stored sectors
    // have to be written.
    std::filesystem::resize_file(path, uint64_t{count} * 512);
    std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
    for (auto it = storage_.lower_bound(first); it != storage_.end() && it->first < uint64_t{first} + count;
         ++it) {
        // Offsets are taken relative to first, so sector first lands at byte 0 of the image.
        out.seekp(static_cast<std::streamoff>(uint64_t{it->first - first} * 512));
        out.write(reinterpret_cast<const char*>(it->second.data()), 512);
    }
}

}  // namespace fmt_test
