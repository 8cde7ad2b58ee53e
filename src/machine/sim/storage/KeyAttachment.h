#pragma once
// How a simulated key appears on the PC's storage side: its volumes with their drive letters,
// each backed by one logical unit (a SimKey as SCSI target), and its USB identity.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "machine/sim/key/SimKey.h"

namespace machine::sim {

// The key maker's USB vendor ID and the Datakite's product ID, as the key reports them.
constexpr uint16_t kSimKeyUsbVendorId = 0x3A1D;
constexpr uint16_t kSimKeyUsbProductId = 0x0001;

enum class VolumeKind {
    RemovableDisk,  // drive type removable
    CdRom,          // the key's optional CD-ROM partition
};

struct VolumeSpec {
    char letter = 'E';
    VolumeKind kind = VolumeKind::RemovableDisk;
    std::shared_ptr<SimKey> unit;
};

struct KeyAttachment {
    // In logical-unit order: the first volume's unit is LUN 0.
    std::vector<VolumeSpec> volumes;
    uint16_t usbVendorId = kSimKeyUsbVendorId;
    uint16_t usbProductId = kSimKeyUsbProductId;
    // The USB serial number; empty: the first unit's serial setting.
    std::string serial;

    // The common case: one removable volume at letter on unit.
    static KeyAttachment removable(char letter, std::shared_ptr<SimKey> unit) {
        KeyAttachment a;
        a.volumes.push_back({letter, VolumeKind::RemovableDisk, std::move(unit)});
        return a;
    }
};

using AttachedKeyId = uint32_t;  // 0: none

}  // namespace machine::sim
