#pragma once
// The privileged device-open service: a component outside the program, running with the rights
// the program lacks, that opens a device path on the program's behalf and hands it a handle
// valid in the program's process.
#include <cstdint>
#include <string>

namespace machine {

class DeviceOpenService {
public:
    virtual ~DeviceOpenService() = default;

    // Opens path (a wide-character text) for the process processId; *handle is the handle or
    // 0xFFFFFFFF when the service could not open it. The result is 0 when the call itself went
    // through.
    virtual long OpenDevice(const std::u16string& path, uint32_t* handle,
                            const uint32_t* processId) = 0;
};

}  // namespace machine
