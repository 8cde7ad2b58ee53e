#pragma once
// The call to the privileged device-open service: the service is created, asked to open the
// path for this process, and released. COM is initialised once per thread that calls.
#include <string>

#include "machine/Handle.h"

namespace machine {
class Machine;
}

namespace sdk {

// The handle the service opened; kInvalidHandle when it could not, or is not there.
machine::Handle OpenThroughDeviceOpenService(machine::Machine& machine, const std::string& path);
machine::Handle OpenThroughDeviceOpenService(const std::string& path);

}  // namespace sdk
