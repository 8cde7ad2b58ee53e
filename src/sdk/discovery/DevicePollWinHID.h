#pragma once
// The poll implementation of the Windows families: a hidden window receives the system's device
// notifications (HID interfaces come and go with a path, volumes with a drive mask, the system
// resumes from suspend), one message per pass, and a scan of the present drives at start and
// after resume finds keys that were plugged in before.
#include <cstdint>
#include <memory>
#include <string>

#include "machine/DeviceNotifications.h"
#include "sdk/discovery/DevicePollImpl.h"

namespace sdk {

inline constexpr const char* kPollWindowClass = "CDevicePollWinHID";

class CDevicePollWinHID : public CDevicePollImpl {
public:
    // platform: the PlatformInfo type; it decides the notifications asked for and the
    // connection events made.
    explicit CDevicePollWinHID(uint32_t platform);
    ~CDevicePollWinHID() override;

    // Scans the drives, makes the hidden window and, where the system has them, registers for
    // HID interface notifications. False when no window could be made (the scan still ran).
    bool Start() override;
    // Takes one waiting message and handles it.
    void PumpMessages() override;
    // Clears the queue, unregisters and destroys the window.
    void Stop() override;

    // The window procedure's work for one message.
    void HandleMessage(const machine::DeviceMessage& message);
    // Every present removable or CD-ROM drive but A and B, as a volume arrival.
    void ScanDrives();

    void OnHidArrival(const std::string& path);
    void OnHidRemoval(const std::string& path);
    void OnVolumeArrival(uint32_t mask);
    void OnVolumeRemoval(uint32_t mask);

    bool HasWindow() const { return window_ != nullptr; }
    bool IsRegisteredForInterfaces() const { return registered_; }

private:
    std::unique_ptr<machine::NotificationWindow> window_;
    bool registered_ = false;
};

}  // namespace sdk
