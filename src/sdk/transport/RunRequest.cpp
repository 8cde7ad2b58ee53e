/*
 * Runs a ScsiRequest. The one-argument form takes its executor from ScsiExecutorChoice. The other
 * form passes the request's CDB, data, direction and LUN to Exec, and only if Exec succeeds asks
 * the request's CheckReply, so a subclass can still reject the reply.
 */
#include "sdk/transport/RunRequest.h"

#include "sdk/transport/SCSIExec.h"
#include "sdk/transport/ScsiExecutorChoice.h"

namespace sdk {

bool RunRequest(machine::Handle handle, ScsiRequest& request) {
    return RunRequest(ScsiExecutorChoice::Instance().Executor(), handle, request);
}

bool RunRequest(SCSIExec* executor, machine::Handle handle, ScsiRequest& request) {
    if (executor == nullptr) return false;
    if (!executor->Exec(handle, request.Cdb(), request.CdbLength(), request.Data(),
                        request.DataLength(), request.Direction(), request.Lun()))
        return false;
    return request.CheckReply();
}

}  // namespace sdk
