#pragma once
// The connection event of Windows Me. The system gives no device path for a key's volume; the
// event looks for the key on every ASPI host adapter instead, and takes the unit that validates
// and whose drive letter, as the system's device enumeration records it, is the event's.
#include <cstdint>
#include <memory>
#include <string>

#include "sdk/discovery/DeviceEventConnectWin.h"

namespace sdk {

class CDeviceEventConnectWinMe : public CDeviceEventConnectWin {
public:
    // Loads the ASPI library of the platform's executor if it is not loaded yet.
    CDeviceEventConnectWinMe();

    bool TestReady() override;
    std::unique_ptr<DeviceEvent> Clone() const override;

    // The ASPI address tried for host adapter index (0-based): "HH:00".
    static std::string AdapterPath(uint32_t adapter);
    // Whether the system's enumeration of the key (by its identity) gives one of the record's
    // drive letters.
    static bool HasDriveLetterOf(const DeviceRecord& record);
    // "USBSTOR&DISK&VEN_QOR&PROD_DATAKITE&REV_4.30&<serial>&" (CDROM for a CD-ROM drive).
    static std::string InstancePattern(const DeviceRecord& record);

protected:
    CDeviceEventConnectWinMe(const CDeviceEventConnectWinMe& other) = default;

private:
    static uint32_t HostAdapterCount();
};

}  // namespace sdk
