#pragma once
// The privileged device-open service of a simulated PC: opens a device path with the rights the
// user lacks, for the process that asks (a handle for another process is of no use here and is
// refused).
#include "machine/DeviceOpenService.h"

namespace machine::sim {

class SimStorageStack;

class SimDeviceOpenService : public DeviceOpenService {
public:
    explicit SimDeviceOpenService(SimStorageStack& stack) : stack_(stack) {}

    long OpenDevice(const std::u16string& path, uint32_t* handle,
                    const uint32_t* processId) override;

private:
    SimStorageStack& stack_;
};

}  // namespace machine::sim
