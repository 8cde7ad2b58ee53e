#pragma once
// An open HID interface of a key, by its path: owns the handle and closes it when destroyed.
// Open and Close may come from different threads (a command thread and the poll thread closing
// the handle of a key that left); a command on a closed handle simply fails.
#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "machine/Handle.h"
#include "machine/Machine.h"

namespace sdk {

class CHidDeviceFile {
public:
    explicit CHidDeviceFile(std::string path);
    ~CHidDeviceFile();
    CHidDeviceFile(const CHidDeviceFile&) = delete;
    CHidDeviceFile& operator=(const CHidDeviceFile&) = delete;

    // Opens the path unless already open; the handle, kInvalidHandle when it cannot be opened.
    machine::Handle Open();
    // Opens another path (the key came back under a new one); a handle still open stays.
    void SetPath(const std::string& path);
    void Close();
    bool IsOpen() const { return handle_.load() != machine::kInvalidHandle; }
    machine::Handle Handle() const { return handle_.load(); }
    std::string Path() const;
    // The HID services of the machine the handle was opened on.
    machine::Hid& Hid() const { return machine_->hid(); }
    const std::shared_ptr<machine::Machine>& Machine() const { return machine_; }

private:
    std::shared_ptr<machine::Machine> machine_;
    mutable std::mutex mutex_;
    std::string path_;
    std::atomic<machine::Handle> handle_{machine::kInvalidHandle};
};

}  // namespace sdk
