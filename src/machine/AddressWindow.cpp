/*
 * Hands out 32-bit addresses for buffers and events from one table keyed by start address, guarded
 * by one mutex. map and mapEvent pick a free range with place and record the region there. The
 * Mapping they return unmaps it on destruction or when another mapping is moved over it. resolve
 * finds the region containing an address and checks the requested range against its size. signal
 * runs an event's setter after releasing the lock.
 */
#include "machine/AddressWindow.h"

#include <utility>

namespace machine {

AddressWindow::Mapping::~Mapping() {
    // An empty or moved-from Mapping unmaps nothing.
    if (window_ != nullptr && address_ != 0) window_->unmap(address_);
}

AddressWindow::Mapping::Mapping(Mapping&& other) noexcept
    : window_(std::exchange(other.window_, nullptr)), address_(std::exchange(other.address_, 0)) {}

AddressWindow::Mapping& AddressWindow::Mapping::operator=(Mapping&& other) noexcept {
    if (this != &other) {
        if (window_ != nullptr && address_ != 0) window_->unmap(address_);
        window_ = std::exchange(other.window_, nullptr);
        address_ = std::exchange(other.address_, 0);
    }
    return *this;
}

// Finds room for size bytes and a guard gap after them: from the cursor on, then once more from
// the start of the window. 0 when the window is full.
uint32_t AddressWindow::place(size_t size) {
    // The size is rounded up to 16 and the guard is added. For example, 100 bytes give 0x70 +
    // 0x1000 = 0x1070. Size 0, used for events, still takes 0x1000, so each event gets its own
    // address.
    const uint64_t span = ((uint64_t{size} + 15) & ~uint64_t{15}) + kGuard;
    for (int pass = 0; pass < 2; ++pass) {
        // The second pass starts at the bottom so gaps freed below the cursor are reused.
        uint64_t start = pass == 0 ? cursor_ : kFirstAddress;
        auto next = regions_.lower_bound(static_cast<uint32_t>(start));
        // A region starting before start may still reach past it, so the search begins after its
        // end plus guard.
        if (next != regions_.begin()) {
            auto previous = std::prev(next);
            const uint64_t previousEnd =
                uint64_t{previous->first} + ((previous->second.size + 15) & ~size_t{15}) + kGuard;
            if (previousEnd > start) start = previousEnd;
        }
        while (start + span <= kLastAddress) {
            if (next == regions_.end() || start + span <= next->first) {
                cursor_ = static_cast<uint32_t>(start + span);
                return static_cast<uint32_t>(start);
            }
            // The gap before next is too small, so the search jumps past that region and its
            // guard.
            start = uint64_t{next->first} + ((next->second.size + 15) & ~size_t{15}) + kGuard;
            ++next;
        }
    }
    // 0 can mean failure because no mapping starts below kFirstAddress.
    return 0;
}

AddressWindow::Mapping AddressWindow::map(void* buffer, size_t size) {
    if (buffer == nullptr) return {};
    std::lock_guard lock(mutex_);
    const uint32_t address = place(size);
    if (address == 0) return {};
    // The buffer is not owned by the table and must stay alive while the mapping does.
    regions_[address] = Region{static_cast<uint8_t*>(buffer), size, {}};
    return Mapping(this, address);
}

AddressWindow::Mapping AddressWindow::mapEvent(std::function<void()> set) {
    if (!set) return {};
    std::lock_guard lock(mutex_);
    const uint32_t address = place(0);
    if (address == 0) return {};
    regions_[address] = Region{nullptr, 0, std::move(set)};
    return Mapping(this, address);
}

void AddressWindow::unmap(uint32_t address) {
    std::lock_guard lock(mutex_);
    regions_.erase(address);
}

uint8_t* AddressWindow::resolve(uint32_t address, size_t size) const {
    if (address == 0) return nullptr;
    std::lock_guard lock(mutex_);
    // upper_bound then one step back finds the last region starting at or before address.
    auto it = regions_.upper_bound(address);
    if (it == regions_.begin()) return nullptr;
    --it;
    const Region& region = it->second;
    if (region.bytes == nullptr) return nullptr;
    const uint64_t offset = address - it->first;
    // offset is checked first so the subtraction cannot wrap. For a region of 0x70 bytes, 0x10
    // bytes at offset 0x60 resolve, but 0x11 do not. Guard bytes never resolve.
    if (offset > region.size || size > region.size - offset) return nullptr;
    return region.bytes + offset;
}

bool AddressWindow::signal(uint32_t address) const {
    // The setter is copied so it runs without the mutex held, and a setter that maps or unmaps
    // cannot deadlock.
    std::function<void()> set;
    {
        std::lock_guard lock(mutex_);
        const auto it = regions_.find(address);
        if (it == regions_.end() || !it->second.set) return false;
        set = it->second.set;
    }
    set();
    return true;
}

bool AddressWindow::isEvent(uint32_t address) const {
    std::lock_guard lock(mutex_);
    const auto it = regions_.find(address);
    return it != regions_.end() && static_cast<bool>(it->second.set);
}

size_t AddressWindow::mappedCount() const {
    std::lock_guard lock(mutex_);
    return regions_.size();
}

AddressWindow& addressWindow() {
    // Constructed on first use and shared by every caller in the process.
    static AddressWindow window;
    return window;
}

}  // namespace machine
