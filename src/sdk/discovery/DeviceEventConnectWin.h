#pragma once
// The connection event of Windows 98, 98 SE, 2000 and XP. A key's volume and HID interface are
// announced before the system has finished installing and mounting them, so the event waits:
// until the key is validated and either known from an earlier visit, or its time limit passed,
// or it was counted often enough (passes and merges). The time base depends on the system.
#include <cstdint>
#include <memory>

#include "sdk/discovery/DeviceEvent.h"

namespace sdk {

// Validation states of a connection event (the validator verdicts, Verdict.h).
class CDeviceEventConnectWin : public DeviceEvent {
public:
    // The time base of the platform (PlatformInfo's type), which also validates the key.
    explicit CDeviceEventConnectWin(uint32_t platform);
    // A time base of one's own.
    CDeviceEventConnectWin(uint32_t platform, uint32_t base);

    void Merge(const DeviceEvent& other) override;
    bool TestReady() override;
    std::unique_ptr<DeviceEvent> Clone() const override;

    uint32_t Base() const { return base_; }
    uint32_t StartTick() const { return startTick_; }
    uint32_t ValidationState() const { return validation_; }
    // By device type: milliseconds, and passes plus merges.
    uint32_t TimeLimit() const;
    uint32_t RequiredCount() const;
    uint32_t Platform() const { return platform_; }
    // 0 on 98 and 98 SE, 6 on 2000, 8 on XP.
    static uint32_t PlatformBase(uint32_t platform);

protected:
    CDeviceEventConnectWin(const CDeviceEventConnectWin& other) = default;
    void OnMerge() override;

private:
    bool AwaitsItsInterface(const DeviceRecord& record, bool inTime) const;

    uint32_t platform_;
    uint32_t startTick_;
    uint32_t base_;
    uint32_t validation_;
};

// The connection event of the platform (Windows Me has one of its own).
std::unique_ptr<DeviceEvent> MakeConnectionEvent(uint32_t platform);

}  // namespace sdk
