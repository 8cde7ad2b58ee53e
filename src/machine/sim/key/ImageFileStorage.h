#pragma once
// Key storage in a plain raw disk image: sector n lives at byte n × 512 of the file, so
// fsck.fat, mtools and QEMU read the file directly. A missing file is created sparse; sectors
// never written read as zeros.
#include <atomic>
#include <filesystem>
#include <memory>
#include <string>

#include "machine/fatfs/KeyStorage.h"

namespace machine::sim {

class ImageFileStorage final : public KeyStorage {
public:
    // Opens (creating when missing) the image and makes it at least sectorCount sectors long
    // by extending it sparsely; a longer file keeps its length and contents. Null on failure,
    // with the reason in error.
    static std::unique_ptr<ImageFileStorage> open(const std::filesystem::path& path,
                                                  uint64_t sectorCount, std::string& error);
    ~ImageFileStorage() override;
    ImageFileStorage(const ImageFileStorage&) = delete;
    ImageFileStorage& operator=(const ImageFileStorage&) = delete;

    bool read(uint64_t lba, std::span<uint8_t> out) override;
    bool write(uint64_t lba, std::span<const uint8_t> in) override;
    // The file's allocated disk blocks.
    uint64_t allocatedBytes() const override;

    const std::filesystem::path& path() const { return path_; }
    // The errno of the latest write the file refused (ENOSPC: its file system is full); 0 when
    // none was refused.
    int writeError() const { return writeError_.load(); }

private:
    ImageFileStorage(int fd, std::filesystem::path path);

    int fd_;
    std::atomic<int> writeError_{0};
    std::filesystem::path path_;
};

}  // namespace machine::sim
