#pragma once
// The process-wide keeper of each key's HID interface handle and of each key's system-wide
// mutex ("TSN_SDK_HID_MUTEX_" and the serial), and the reader of a HID interface's identity.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "machine/Handle.h"

namespace machine {
class Hid;
}

namespace sdk {

class CHidDeviceFile;
class CSyncMutex;
class DeviceRecord;

inline constexpr const char* kHidMutexPrefix = "TSN_SDK_HID_MUTEX_";

// What the capability query reads from an interface's report descriptor.
struct HidCapabilitySummary {
    uint16_t inputDataIndices = 0;
    uint16_t outputDataIndices = 0;
    uint16_t inputValuePages[3] = {};
};

class CHIDHandleMgr {
public:
    using MutexFactory = std::function<std::unique_ptr<CSyncMutex>(const std::string& name)>;

    static CHIDHandleMgr& Instance();
    static CHIDHandleMgr* InstanceIfCreated();

    CHIDHandleMgr();
    ~CHIDHandleMgr();
    CHIDHandleMgr(const CHIDHandleMgr&) = delete;
    CHIDHandleMgr& operator=(const CHIDHandleMgr&) = delete;

    // Fills vendor and product IDs, the three strings, device type 4 and the firmware version
    // of the interface at the record's slot-0 path; false when any step fails or the interface
    // is not a key's.
    bool ReadHidIdentity(DeviceRecord& record);
    // Reads the capability summary of an open interface: exactly three input values required.
    static bool QueryCapabilities(machine::Hid& hid, machine::Handle handle,
                                  HidCapabilitySummary& out);

    // The key's mutex, made on first request; null (and an ERROR line) when it cannot be made.
    std::shared_ptr<CSyncMutex> getMutexOf(const std::string& serial);
    // The key's cached interface handle, opened on its slot-0 path (null without a serial).
    std::shared_ptr<CHidDeviceFile> GetHandle(const DeviceRecord& device);
    // Closes the key's cached handle (it stays in the map, to be opened again).
    void CloseHandle(const std::string& serial);
    // Closes and forgets every cached handle.
    void CloseAll();
    // Releases every key's mutex (SDK fini).
    void ReleaseMutexes();

    // How mutexes are made (tests make one fail).
    void SetMutexFactory(MutexFactory factory);

private:
    std::mutex mutex_;
    std::map<std::string, std::shared_ptr<CHidDeviceFile>> handles_;
    std::map<std::string, std::shared_ptr<CSyncMutex>> mutexes_;
    MutexFactory mutexFactory_;
};

}  // namespace sdk
