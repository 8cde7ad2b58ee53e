#pragma once
// The process's SCSI executor, chosen once by PlatformType: Windows 98 and 98 SE the USB storage
// driver's request, Windows Me ASPI, Windows 2000 and XP pass-through. Unrecognised systems and
// NT 4 have none, and every command fails there.
#include <cstdint>
#include <memory>

namespace sdk {

class SCSIExec;

class ScsiExecutorChoice {
public:
    // The process-wide choice, made on first use from PlatformInfo; dropped at SDK fini.
    static ScsiExecutorChoice& Instance();

    ScsiExecutorChoice();
    explicit ScsiExecutorChoice(uint32_t platformType);
    ~ScsiExecutorChoice();

    // Null when the platform has no executor. Callers use the executor's interface only: what
    // one family's executor does beyond commands is a virtual operation of SCSIExec.
    SCSIExec* Executor() const { return executor_.get(); }

private:
    std::unique_ptr<SCSIExec> executor_;
};

}  // namespace sdk
