#pragma once
// Key storage that watches its caller: it remembers the highest sector touched, and fails
// writes on demand (the Nth write from now on, or the next one at a sector).
#include <algorithm>
#include <atomic>
#include <memory>

#include "machine/fatfs/KeyStorage.h"

namespace fattest {

class WatchedStorage final : public machine::KeyStorage {
public:
    explicit WatchedStorage(std::shared_ptr<machine::KeyStorage> inner)
        : inner_(std::move(inner)) {}

    bool read(uint64_t lba, std::span<uint8_t> out) override {
        note(lba, out.size());
        return inner_->read(lba, out);
    }
    bool write(uint64_t lba, std::span<const uint8_t> in) override {
        note(lba, in.size());
        ++writes_;
        if (failAfter_ >= 0 && failAfter_-- == 0) {
            failAfter_ = -1;
            return false;
        }
        if (lba <= failAt_ && failAt_ < lba + in.size() / kSectorSize) {
            failAt_ = kNever;
            return false;
        }
        return inner_->write(lba, in);
    }
    uint64_t allocatedBytes() const override { return inner_->allocatedBytes(); }

    // One past the highest sector read or written so far.
    uint64_t reach() const { return reach_; }
    uint64_t writes() const { return writes_; }
    // The write after `count` more writes fails (0: the next one; -1: none).
    void failWriteAfter(int count) { failAfter_ = count; }
    // The next write that covers this sector fails.
    void failWriteAt(uint64_t lba) { failAt_ = lba; }

private:
    void note(uint64_t lba, size_t bytes) {
        const uint64_t end = lba + bytes / kSectorSize;
        uint64_t seen = reach_.load();
        while (end > seen && !reach_.compare_exchange_weak(seen, end)) {
        }
    }

    std::shared_ptr<machine::KeyStorage> inner_;
    std::atomic<uint64_t> reach_{0};
    std::atomic<uint64_t> writes_{0};
    static constexpr uint64_t kNever = ~uint64_t{0};
    std::atomic<int> failAfter_{-1};
    std::atomic<uint64_t> failAt_{kNever};
};

}  // namespace fattest
