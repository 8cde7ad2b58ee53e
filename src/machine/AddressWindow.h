#pragma once
// 32-bit addresses for the request blocks of the 32-bit storage interfaces (the Windows 98
// driver request, the SCSI pass-through's data pointer, ASPI's data pointer and event). A caller
// maps its buffers (and events) for the duration of one call and writes the addresses it gets
// into the block; the machine's storage stack resolves them through the same table. An address
// that was never mapped, or a range that leaves its mapping, resolves to nothing, as memory the
// caller does not own would fault.
//
// One table serves the whole process; it is safe to use from several threads.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>

namespace machine {

class AddressWindow {
public:
    // Holds one mapping; unmaps it when destroyed. Address 0 is never mapped: a null buffer or
    // an empty Mapping gives address 0.
    class Mapping {
    public:
        Mapping() = default;
        ~Mapping();
        Mapping(Mapping&& other) noexcept;
        Mapping& operator=(Mapping&& other) noexcept;
        Mapping(const Mapping&) = delete;
        Mapping& operator=(const Mapping&) = delete;

        uint32_t address() const { return address_; }

    private:
        friend class AddressWindow;
        Mapping(AddressWindow* window, uint32_t address) : window_(window), address_(address) {}
        AddressWindow* window_ = nullptr;
        uint32_t address_ = 0;
    };

    // Maps size bytes at buffer. A null buffer maps nothing (address 0).
    Mapping map(void* buffer, size_t size);
    // Maps an event: signal(address) calls set.
    Mapping mapEvent(std::function<void()> set);

    // The bytes [address, address + size) when they lie inside one mapped buffer; null
    // otherwise. Size 0 needs only a mapped address (or address 0, which gives null too).
    uint8_t* resolve(uint32_t address, size_t size) const;
    // Sets the event mapped at address; false when no event is mapped there.
    bool signal(uint32_t address) const;
    // Whether an event is mapped at address.
    bool isEvent(uint32_t address) const;
    // Mappings alive (lets tests find a caller that leaks them).
    size_t mappedCount() const;

private:
    struct Region {
        uint8_t* bytes = nullptr;
        size_t size = 0;
        std::function<void()> set;  // events only
    };

    uint32_t place(size_t size);
    void unmap(uint32_t address);

    mutable std::mutex mutex_;
    std::map<uint32_t, Region> regions_;  // by start address
    uint32_t cursor_ = kFirstAddress;

    static constexpr uint32_t kFirstAddress = 0x00100000;
    static constexpr uint32_t kLastAddress = 0x7FFF0000;
    static constexpr uint32_t kGuard = 0x1000;  // an overrun never lands in the next mapping
};

// The process's window.
AddressWindow& addressWindow();

}  // namespace machine
