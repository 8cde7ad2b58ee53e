#pragma once
// The process's SCSI executor, chosen once by PlatformType: Windows 98 and 98 SE the USB storage
// driver's request, Windows Me ASPI, Windows 2000 and XP pass-through. Unrecognised systems and
// NT 4 have none, and every command fails there.
//
// It is also the one place above core that holds the platform type: the transport, the format
// engine and the poll thread read it here, and discovery hands it on from the poll thread to
// its events, validators and registry, so that the platform is detected in one place.
#include <cstdint>
#include <memory>

namespace sdk {

class SCSIExec;

class ScsiExecutorChoice {
public:
    // The process-wide choice, made on first use (at SDK init) from PlatformInfo; dropped at
    // SDK fini.
    static ScsiExecutorChoice& Instance();

    ScsiExecutorChoice();
    explicit ScsiExecutorChoice(uint32_t platformType);
    ~ScsiExecutorChoice();

    // Null when the platform has no executor. Callers use the executor's interface only: what
    // one family's executor does beyond commands is a virtual operation of SCSIExec.
    SCSIExec* Executor() const { return executor_.get(); }
    // The platform the choice was made for (PlatformInfo's kPlatformType... values).
    uint32_t PlatformType() const { return platformType_; }

private:
    uint32_t platformType_;
    std::unique_ptr<SCSIExec> executor_;
};

}  // namespace sdk
