/*
 * Chooses one SCSI executor per platform type at construction and owns it. The default constructor
 * takes the type from PlatformInfo, and Instance keeps one process-wide choice through Singleton.
 */
#include "sdk/transport/ScsiExecutorChoice.h"

#include "sdk/core/PlatformInfo.h"
#include "sdk/support/Singleton.h"
#include "sdk/transport/CSCSIExecNT.h"
#include "sdk/transport/CSCSIExecWin98.h"
#include "sdk/transport/CSCSIExecWinMe.h"

namespace sdk {

ScsiExecutorChoice& ScsiExecutorChoice::Instance() { return Singleton<ScsiExecutorChoice>::Instance(); }

ScsiExecutorChoice::ScsiExecutorChoice() : ScsiExecutorChoice(PlatformInfo::Instance().PlatformType()) {}

ScsiExecutorChoice::ScsiExecutorChoice(uint32_t platformType) : platformType_(platformType) {
    // Each listed Windows family gets its executor. Any other type falls to default and leaves
    // executor_ null, which RunRequest reports as a failed command.
    switch (platformType) {
        case kPlatformTypeWin98:
        case kPlatformTypeWin98SE: executor_ = std::make_unique<CSCSIExecWin98>(); break;
        case kPlatformTypeWinMe: executor_ = std::make_unique<CSCSIExecWinMe>(); break;
        case kPlatformTypeWin2000Sp12:
        case kPlatformTypeWin2000:
        case kPlatformTypeWinXP: executor_ = std::make_unique<CSCSIExecNT>(); break;
        default: break;
    }
}

ScsiExecutorChoice::~ScsiExecutorChoice() = default;

}  // namespace sdk
