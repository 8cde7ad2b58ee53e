/*
 * Owns one HID handle for a path, on the machine current at construction. Open, Close and SetPath
 * are serialized by one mutex, while the handle is atomic so that IsOpen and Handle read it
 * without the lock.
 */
#include "sdk/transport/HidDeviceFile.h"

namespace sdk {

CHidDeviceFile::CHidDeviceFile(std::string path)
    : machine_(machine::currentShared()), path_(std::move(path)) {}

CHidDeviceFile::~CHidDeviceFile() { Close(); }

machine::Handle CHidDeviceFile::Open() {
    std::lock_guard lock(mutex_);
    // An open handle is reused, and an empty path opens nothing.
    if (handle_.load() == machine::kInvalidHandle && !path_.empty())
        handle_.store(machine_->hid().open(path_));
    return handle_.load();
}

void CHidDeviceFile::SetPath(const std::string& path) {
    std::lock_guard lock(mutex_);
    path_ = path;
}

void CHidDeviceFile::Close() {
    std::lock_guard lock(mutex_);
    // exchange clears the handle before it is closed, so each handle is closed only once.
    const machine::Handle handle = handle_.exchange(machine::kInvalidHandle);
    if (handle != machine::kInvalidHandle) machine_->hid().close(handle);
}

std::string CHidDeviceFile::Path() const {
    std::lock_guard lock(mutex_);
    return path_;
}

}  // namespace sdk
