#pragma once
// Runs a request on an open handle of the key through the process's executor, then lets the
// request check its reply. False when there is no executor (unrecognised systems and NT 4).
#include "machine/Handle.h"
#include "sdk/transport/ScsiRequest.h"

namespace sdk {

class SCSIExec;

bool RunRequest(machine::Handle handle, ScsiRequest& request);
// The same on a given executor (null: fails).
bool RunRequest(SCSIExec* executor, machine::Handle handle, ScsiRequest& request);

}  // namespace sdk
