#pragma once
// The executor of Windows Me: the system's ASPI library, loaded by Init and freed by Uninit.
// Commands are posted by event and waited for; Init, Uninit and every command are serialised
// on the executor's lock, as the library and its event are shared.
#include <memory>

#include "machine/Libraries.h"
#include "sdk/support/SyncCriticalSection.h"
#include "sdk/transport/SCSIExec.h"

namespace machine {
class Machine;
}

namespace sdk {

class CSCSIExecWinMe : public SCSIExec {
public:
    CSCSIExecWinMe();
    ~CSCSIExecWinMe() override;

    // Loads the library; true when it answers (also when it has no host adapters).
    bool Init();
    void Uninit();
    bool IsLoaded();
    // GetASPI32SupportInfo: status in bits 8-15, host adapter count in bits 0-7; 0 while the
    // library is not loaded.
    uint32_t SupportInfo();

    // Loads the library unless it is loaded.
    bool Prepare() override;
    // The adapter count of SupportInfo when its status is "completed"; 0 otherwise.
    uint32_t HostAdapterCount() override;

    // handle is a packed ASPI address (AspiHandle.h). Fails at once before Init.
    bool Exec(machine::Handle handle, const uint8_t* cdb, uint32_t cdbLength, uint8_t* data,
              uint32_t dataLength, uint8_t direction, uint8_t lun) override;

private:
    void unload();
    bool execLocked(machine::Handle handle, const uint8_t* cdb, uint32_t cdbLength,
                    uint8_t* data, uint32_t dataLength, uint8_t direction);

    CSyncCriticalSection lock_;
    std::shared_ptr<machine::Machine> machine_;  // the machine the library was loaded from
    machine::ModuleHandle module_ = 0;
    machine::ProcAddress sendCommand_;
    machine::ProcAddress getSupportInfo_;
};

}  // namespace sdk
