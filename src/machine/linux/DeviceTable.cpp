/*
 * Keeps a snapshot of USB disks and HID interfaces, with a drive letter per disk, and turns the
 * difference between snapshots into device notifications. The constructor reads the first snapshot
 * and assigns letters without posting anything. startWatching creates a hotplug monitor, and each
 * of its events calls refresh. refresh works out the changes under the mutex, then calls the gone
 * callback and posts messages after releasing it, so they may call the table's locking getters
 * without deadlock.
 */
#include "machine/linux/DeviceTable.h"

#include <algorithm>

#include "machine/Hid.h"

namespace machine::linuxhost {

namespace {

// Tests whether any element's string member, chosen by pointer to member such as &UsbDisk::name,
// equals key.
template <typename T, typename Key>
bool contains(const std::vector<T>& list, const Key& key, std::string T::*field) {
    return std::any_of(list.begin(), list.end(), [&](const T& t) { return t.*field == key; });
}

}  // namespace

DeviceTable::DeviceTable(LinuxNotifications& notifications) : notifications_(notifications) {
    snapshot_ = readUsbDevices();
    // The result of assign is ignored here; a disk left without a letter is tried again by each
    // refresh.
    for (const UsbDisk& disk : snapshot_.disks) letters_.assign(disk.name);
}

DeviceTable::~DeviceTable() { stopWatching(); }

bool DeviceTable::startWatching() {
    // The event's arguments are ignored, and every event rereads all devices.
    monitor_ = std::make_unique<HotplugMonitor>(
        [this](const std::string&, const std::string&) { refresh(); });
    // What came between the first reading and the monitor's start.
    refresh();
    return monitor_->watching();
}

void DeviceTable::stopWatching() { monitor_.reset(); }

void DeviceTable::setDiskGone(std::function<void(char)> gone) {
    std::lock_guard lock(mutex_);
    gone_ = std::move(gone);
}

void DeviceTable::refresh() {
    // The devices are read before the lock is taken, so readers are not held up while they are
    // scanned.
    UsbSnapshot now = readUsbDevices();
    std::vector<DeviceMessage> messages;
    std::vector<char> goneLetters;
    std::function<void(char)> gone;
    {
        std::lock_guard lock(mutex_);
        // Gone first, so that a letter freed can be taken by a disk that came meanwhile.
        for (const UsbDisk& old : snapshot_.disks) {
            // Disks are matched by name. Only a disk that held a letter produces a removal
            // message.
            if (contains(now.disks, old.name, &UsbDisk::name)) continue;
            if (const auto letter = letters_.release(old.name)) {
                goneLetters.push_back(*letter);
                messages.push_back(volumeMessage(kDbtDeviceRemoveComplete, driveBit(*letter)));
            }
        }
        for (const UsbHid& old : snapshot_.hids)
            if (!contains(now.hids, old.node, &UsbHid::node))
                messages.push_back(interfaceMessage(kDbtDeviceRemoveComplete, kHidClassGuid, old.node));
        for (const UsbDisk& disk : now.disks) {
            // A disk that keeps its letter is skipped, so only new disks, or ones that had no
            // letter, are assigned.
            if (letters_.letterOf(disk.name)) continue;
            if (const auto letter = letters_.assign(disk.name))
                messages.push_back(volumeMessage(kDbtDeviceArrival, driveBit(*letter)));
        }
        // New HIDs are found against the old snapshot, which must still be in place; it is
        // replaced only after this loop.
        for (const UsbHid& hid : now.hids)
            if (!contains(snapshot_.hids, hid.node, &UsbHid::node))
                messages.push_back(interfaceMessage(kDbtDeviceArrival, kHidClassGuid, hid.node));
        snapshot_ = std::move(now);
        // The callback is copied under the lock, so a concurrent setDiskGone cannot change it
        // while it is being called.
        gone = gone_;
    }
    // Gone callbacks run before any message is posted. Messages keep the order built above:
    // removals, then arrivals, with volumes before interfaces.
    if (gone)
        for (char letter : goneLetters) gone(letter);
    for (const DeviceMessage& m : messages) notifications_.post(m);
}

uint32_t DeviceTable::driveMask() const {
    std::lock_guard lock(mutex_);
    return letters_.mask();
}

// The disk is returned as a copy, so the caller holds nothing inside the snapshot that refresh
// replaces.
std::optional<UsbDisk> DeviceTable::diskAt(char letter) const {
    std::lock_guard lock(mutex_);
    const auto name = letters_.diskAt(letter);
    if (!name) return std::nullopt;
    for (const UsbDisk& disk : snapshot_.disks)
        if (disk.name == *name) return disk;
    return std::nullopt;
}

std::optional<char> DeviceTable::letterOfDevice(uint32_t major, uint32_t minor) const {
    std::lock_guard lock(mutex_);
    const std::pair number{major, minor};
    // The first disk whose own device number or one of its partition numbers matches decides the
    // result, which is none if that disk has no letter.
    for (const UsbDisk& disk : snapshot_.disks) {
        const bool ours = std::pair{disk.major, disk.minor} == number ||
                          std::find(disk.partitionNumbers.begin(), disk.partitionNumbers.end(),
                                    number) != disk.partitionNumbers.end();
        if (ours) return letters_.letterOf(disk.name);
    }
    return std::nullopt;
}

std::vector<std::string> DeviceTable::hidNodes() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> nodes;
    for (const UsbHid& hid : snapshot_.hids) nodes.push_back(hid.node);
    return nodes;
}

bool DeviceTable::hasHid(const std::string& node) const {
    std::lock_guard lock(mutex_);
    return contains(snapshot_.hids, node, &UsbHid::node);
}

}  // namespace machine::linuxhost
