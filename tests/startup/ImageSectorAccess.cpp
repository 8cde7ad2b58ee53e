/*
 * Implements the sector interface over a raw image file: the constructor creates or truncates the
 * file and sizes it to the sector count, and each Read or Write reopens the file, seeks to lba
 * times kSectorSize and moves count whole sectors. Every request is checked by inside() first.
 * Geometry is returned as the caller reported it, and capacity is derived from the sector count.
 */
#include "ImageSectorAccess.h"

#include <fstream>

#include "sdk/core/ResultCodes.h"

namespace startup_test {

ImageSectorAccess::ImageSectorAccess(std::filesystem::path file, uint32_t sectors,
                                     ReportedGeometry geometry)
    : file_(std::move(file)), sectors_(sectors), geometry_(geometry) {
    {
        // The inner scope closes the stream before resize_file; if the file can't be opened,
        // created_ stays false and the image is unusable.
        std::ofstream out(file_, std::ios::binary | std::ios::trunc);
        if (!out) return;
    }
    std::error_code error;
    std::filesystem::resize_file(file_, uint64_t{sectors_} * kSectorSize, error);
    created_ = !error;
}

bool ImageSectorAccess::inside(uint32_t lba, uint8_t count) const {
    // A count of 0 is refused, and the 64-bit sum keeps an lba near the top of the range from
    // wrapping; with 100 sectors, lba 99 count 1 passes and lba 99 count 2 fails.
    return count != 0 && uint64_t{lba} + count <= sectors_;
}

uint32_t ImageSectorAccess::Write(machine::Handle, const uint8_t* buffer, uint32_t lba,
                                  uint8_t count) {
    if (!inside(lba, count)) return sdk::kResultDeviceError;
    std::fstream io(file_, std::ios::binary | std::ios::in | std::ios::out);
    io.seekp(static_cast<std::streamoff>(uint64_t{lba} * kSectorSize));
    io.write(reinterpret_cast<const char*>(buffer),
             static_cast<std::streamsize>(uint32_t{count} * kSectorSize));
    return io ? sdk::kResultSuccess : sdk::kResultDeviceError;
}

uint32_t ImageSectorAccess::Read(machine::Handle, uint8_t* buffer, uint32_t lba, uint8_t count) {
    if (!inside(lba, count)) return sdk::kResultDeviceError;
    std::ifstream in(file_, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(uint64_t{lba} * kSectorSize));
    in.read(reinterpret_cast<char*>(buffer),
            static_cast<std::streamsize>(uint32_t{count} * kSectorSize));
    return in ? sdk::kResultSuccess : sdk::kResultDeviceError;
}

uint32_t ImageSectorAccess::GetGeometry(machine::Handle, uint8_t& sectorsPerTrack,
                                        uint16_t& cylinders, uint8_t& heads) {
    sectorsPerTrack = geometry_.sectorsPerTrack;
    cylinders = geometry_.cylinders;
    heads = geometry_.heads;
    return sdk::kResultSuccess;
}

// Halves the sector count, truncating: 7 sectors give 3.
uint32_t ImageSectorAccess::GetCapacityKiB(machine::Handle) { return sectors_ / 2; }

uint32_t ImageSectorAccess::GetSectorCount(machine::Handle) { return sectors_; }

}  // namespace startup_test
