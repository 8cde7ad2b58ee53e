// Attaching keys, drives and volumes, opening and closing device files, directories.
// Device I/O control is in SimStorageControl.cpp.
#include "machine/sim/storage/SimStorageStack.h"

#include <cstdio>

#include "machine/sim/storage/DriverStorage.h"
#include "machine/sim/shell/SimFileVersions.h"
#include "machine/sim/storage/SimAspiLibrary.h"
#include "machine/sim/storage/SimStorageTypes.h"
#include "machine/sim/storage/Win98Enumeration.h"

namespace machine::sim {

namespace {

// Uses the attachment's serial if given, else the first unit's, then pads with '0' or cuts to
// exactly 16 characters, so 1234 becomes 1234000000000000. It reads volumes.front() and so needs
// at least one volume, which attachKey checks first.
std::string serial16(const KeyAttachment& a) {
    std::string serial = a.serial.empty() ? a.volumes.front().unit->settings().serial : a.serial;
    serial.resize(16, '0');
    return serial;
}

}  // namespace

SimStorageStack::SimStorageStack(Family family, Registry& registry, StorageDescription description)
    : family_(family),
      registry_(registry),
      description_(std::move(description)),
      currentDirectory_(description_.currentDirectory) {
    // Without an explicit setting, the ASPI library is installed only on the Windows Me family.
    const bool aspiPresent = description_.aspiLibrary.value_or(family_ == Family::WinMe);
    aspi_ = std::make_unique<SimAspiLibrary>(*this, aspiPresent);
    // Win98 seeds its driver's registry entries once, before any key is attached.
    if (isWin98())
        seedWin98Storage(registry_, description_.win98Driver, kSimKeyUsbVendorId,
                         kSimKeyUsbProductId);
}

SimStorageStack::~SimStorageStack() = default;

void SimStorageStack::installFiles(SimFileVersions& files) {
    const Win98DriverDescription& driver = description_.win98Driver;
    // Adds the driver file only on Win98 with the driver installed; a version record is attached
    // only when a file version is described.
    if (!isWin98() || !driver.installed) return;
    std::optional<FileVersionResource> record;
    if (driver.fileVersion)
        record = SimFileVersions::record(*driver.fileVersion, *driver.fileVersion);
    files.addFile(getSystemDirectory() + "\\" + driver.fileName, record);
}

bool SimStorageStack::isNt() const { return familyInfo(family_).version.platformId == kPlatformNT; }

bool SimStorageStack::isWin98() const {
    return family_ == Family::Win98 || family_ == Family::Win98SE;
}

AttachedKeyId SimStorageStack::attachKey(KeyAttachment attachment) {
    std::lock_guard lock(mutex_);
    // 0 means the attachment was refused; every check runs before anything is inserted, so a
    // refusal changes nothing.
    if (attachment.volumes.empty()) return 0;
    for (size_t i = 0; i < attachment.volumes.size(); ++i) {
        VolumeSpec& v = attachment.volumes[i];
        // Letters are uppercased in place, so the stored attachment and the volume map use the
        // same form.
        v.letter = upperLetter(v.letter);
        if (v.letter < 'A' || v.letter > 'Z' || v.letter == kSystemDrive || !v.unit ||
            volumes_.count(v.letter) != 0)
            return 0;
        // Two volumes of one attachment may not share a letter.
        for (size_t j = 0; j < i; ++j)
            if (attachment.volumes[j].letter == v.letter) return 0;
    }
    AttachedKey key;
    key.id = nextKey_++;
    key.serial = serial16(attachment);
    // Symbolic names count up from their own counter and are not reused after a detach.
    key.symbolicName = "UFDSTOR" + std::to_string(nextSymbolicName_++);
    for (size_t lun = 0; lun < attachment.volumes.size(); ++lun) {
        const VolumeSpec& v = attachment.volumes[lun];
        // The logical unit number is the volume's position in the attachment.
        Volume& volume = volumes_[v.letter] =
            Volume{v.letter, v.kind, key.id, lun, v.unit, kInvalidHandle, false, {}};
        const auto storage = v.unit->storage();
        const uint64_t sectors = v.unit->settings().sectorCount;
        // Only removable disks with storage and a nonzero sector count get a FAT file system;
        // CD-ROM volumes get none.
        if (v.kind == VolumeKind::RemovableDisk && storage && sectors != 0)
            volume.fs = std::make_shared<fat::FatVolume>(
                std::make_shared<DriverStorage>(v.unit, storage), sectors);
    }
    key.attachment = std::move(attachment);
    if (isWin98()) registerWin98(key);
    const AttachedKeyId id = key.id;
    keys_.emplace(id, std::move(key));
    return id;
}

void SimStorageStack::registerWin98(const AttachedKey& key) {
    const KeyAttachment& a = key.attachment;
    for (size_t lun = 0; lun < a.volumes.size(); ++lun) {
        const VolumeSpec& v = a.volumes[lun];
        const std::string hardwareKey = win98HardwareKey(v.unit->settings(), lun, a.usbVendorId,
                                                         a.usbProductId, key.serial);
        // The entry name is C2, two hex digits of the key id's low byte and four of the LUN: key
        // 3, LUN 1 gives C2030001.
        char entry[16];
        std::snprintf(entry, sizeof entry, "C2%02X%04X", static_cast<unsigned>(key.id & 0xFF),
                      static_cast<unsigned>(lun));
        registerWin98Volume(registry_, entry, hardwareKey, v.letter);
    }
    registerWin98Device(registry_, a.usbVendorId, a.usbProductId, key.serial, key.symbolicName);
}

// Removes the key's volumes, their Win98 registry entries and its holds; open handles stay in
// files_ but no longer find a live volume, and any lock on the removed volumes goes with them.
bool SimStorageStack::detachKey(AttachedKeyId id) {
    std::lock_guard lock(mutex_);
    const auto it = keys_.find(id);
    if (it == keys_.end()) return false;
    const KeyAttachment& a = it->second.attachment;
    for (size_t lun = 0; lun < a.volumes.size(); ++lun) {
        volumes_.erase(a.volumes[lun].letter);
        if (isWin98()) {
            char entry[16];
            std::snprintf(entry, sizeof entry, "C2%02X%04X", static_cast<unsigned>(id & 0xFF),
                          static_cast<unsigned>(lun));
            forgetWin98Volume(registry_, entry);
        }
    }
    for (auto hold = holds_.begin(); hold != holds_.end();)
        hold = hold->second.key == id ? holds_.erase(hold) : std::next(hold);
    keys_.erase(it);
    return true;
}

std::vector<AttachedKeyId> SimStorageStack::attachedKeys() const {
    std::lock_guard lock(mutex_);
    std::vector<AttachedKeyId> ids;
    for (const auto& [id, key] : keys_) ids.push_back(id);
    return ids;
}

std::vector<char> SimStorageStack::driveLettersOf(AttachedKeyId id) const {
    std::lock_guard lock(mutex_);
    std::vector<char> letters;
    if (const auto it = keys_.find(id); it != keys_.end())
        for (const auto& v : it->second.attachment.volumes) letters.push_back(v.letter);
    return letters;
}

std::string SimStorageStack::symbolicNameOf(AttachedKeyId id) const {
    std::lock_guard lock(mutex_);
    const auto it = keys_.find(id);
    return it == keys_.end() ? std::string() : it->second.symbolicName;
}

// The adapter number is the key's position in the iteration order of keys_ and the target is the
// volume index, so detaching a key renumbers the adapters after it. The caller must hold mutex_.
std::optional<AspiAddress> SimStorageStack::aspiAddressLocked(AttachedKeyId id,
                                                              size_t volume) const {
    uint8_t adapter = 0;
    for (const auto& [keyId, key] : keys_) {
        if (keyId == id) {
            if (volume >= key.attachment.volumes.size()) return std::nullopt;
            return AspiAddress{adapter, static_cast<uint8_t>(volume)};
        }
        ++adapter;
    }
    return std::nullopt;
}

std::optional<AspiAddress> SimStorageStack::aspiAddressOf(AttachedKeyId id, size_t volume) const {
    std::lock_guard lock(mutex_);
    return aspiAddressLocked(id, volume);
}

std::string SimStorageStack::devicePathOf(AttachedKeyId id, size_t volume) const {
    std::lock_guard lock(mutex_);
    const auto it = keys_.find(id);
    if (it == keys_.end() || volume >= it->second.attachment.volumes.size()) return {};
    // NT paths name the drive letter (\\.\E:), Win98 the symbolic name (\\.\UFDSTOR1), and Windows
    // Me an adapter:target pair such as 01:00 for adapter 1, target 0.
    if (isNt()) return std::string("\\\\.\\") + it->second.attachment.volumes[volume].letter + ":";
    if (isWin98()) return "\\\\.\\" + it->second.symbolicName;
    if (family_ == Family::WinMe) {
        // The key and volume were checked above, so an address is always found here.
        const auto address = aspiAddressLocked(id, volume);
        char text[8];
        std::snprintf(text, sizeof text, "%02u:%02u", static_cast<unsigned>(address->adapter),
                      static_cast<unsigned>(address->target));
        return text;
    }
    return {};
}

unsigned SimStorageStack::aspiAdapterCount() const {
    std::lock_guard lock(mutex_);
    return static_cast<unsigned>(keys_.size());
}

// The inverse of aspiAddressLocked: the adapter-th key in iteration order, then its target-th
// volume, or null when either is out of range.
std::shared_ptr<SimKey> SimStorageStack::aspiUnit(uint8_t adapter, uint8_t target) const {
    std::lock_guard lock(mutex_);
    if (adapter >= keys_.size()) return nullptr;
    const KeyAttachment& a = std::next(keys_.begin(), adapter)->second.attachment;
    return target < a.volumes.size() ? a.volumes[target].unit : nullptr;
}

AttachedKeyId SimStorageStack::aspiKey(uint8_t adapter) const {
    std::lock_guard lock(mutex_);
    // 0 stands for no key at that adapter.
    return adapter < keys_.size() ? std::next(keys_.begin(), adapter)->first : 0;
}

// Stands for another program holding the volume open; it joins share checks and makes the volume
// in use. Returns 0 when the letter is not attached, is locked or conflicts; otherwise the new
// hold id.
uint32_t SimStorageStack::holdVolumeOpen(char letter, uint32_t access, uint32_t shareMode) {
    std::lock_guard lock(mutex_);
    letter = upperLetter(letter);
    const auto v = volumes_.find(letter);
    if (v == volumes_.end() || v->second.lockedBy != kInvalidHandle ||
        shareConflict(letter, access, shareMode))
        return 0;
    const uint32_t id = nextHold_++;
    holds_[id] = Hold{letter, v->second.key, access, shareMode};
    return id;
}

void SimStorageStack::releaseVolumeHold(uint32_t hold) {
    std::lock_guard lock(mutex_);
    holds_.erase(hold);
}

void SimStorageStack::failDismount(char letter, bool failIt) {
    std::lock_guard lock(mutex_);
    const auto v = volumes_.find(upperLetter(letter));
    if (v != volumes_.end()) v->second.dismountFails = failIt;
}

void SimStorageStack::failStatusChanges(char letter, bool failIt) {
    std::lock_guard lock(mutex_);
    const auto v = volumes_.find(upperLetter(letter));
    if (v != volumes_.end()) v->second.statusChangesFail = failIt;
}

bool SimStorageStack::isLocked(char letter) const {
    std::lock_guard lock(mutex_);
    const auto v = volumes_.find(upperLetter(letter));
    return v != volumes_.end() && v->second.lockedBy != kInvalidHandle;
}

size_t SimStorageStack::openHandleCount() const {
    std::lock_guard lock(mutex_);
    return files_.size();
}

// The system drive is always set; each attached letter adds its bit, bit 0 being A, so a key on E:
// adds 0x10.
uint32_t SimStorageStack::getLogicalDrives() {
    std::lock_guard lock(mutex_);
    uint32_t mask = 1u << (kSystemDrive - 'A');
    for (const auto& [letter, volume] : volumes_) mask |= 1u << (letter - 'A');
    return mask;
}

uint32_t SimStorageStack::getDriveType(const std::string& root) {
    const char letter = rootLetter(root);
    // The system drive is fixed; an attached volume is a CD-ROM or removable, and any other letter
    // has no root directory.
    if (letter == kSystemDrive) return kDriveFixed;
    std::lock_guard lock(mutex_);
    const auto v = volumes_.find(letter);
    if (v == volumes_.end()) return kDriveNoRootDir;
    return v->second.kind == VolumeKind::CdRom ? kDriveCdRom : kDriveRemovable;
}

}  // namespace machine::sim
