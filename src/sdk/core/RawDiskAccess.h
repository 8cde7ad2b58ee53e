#pragma once
// Whether this process has raw disk access (HasRawDiskAccess): Windows 98 SE and Me always have
// it; elsewhere a process has it when it may open the first physical volume ("\\.\C:") for
// reading and writing, or when the privileged device-open service opens it on its behalf.
// Decided once per process. Without it the SDK works in HID-only mode: no sector access, vendor
// commands as HID reports.
#include <cstdint>

namespace machine {
class Machine;
}

namespace sdk {

bool HasRawDiskAccess();

class RawDiskAccess {
public:
    // The process-wide decision, made on first use on the current machine; dropped at SDK fini.
    static RawDiskAccess& Instance();
    RawDiskAccess();

    bool Has() const { return has_; }

    static bool Decide(machine::Machine& machine, uint32_t platformType);

private:
    bool has_;
};

}  // namespace sdk
