#include "bootutility/job/BootFormatJob.h"

#include <span>

#include "bootutility/job/BootableFormatRequest.h"
#include "bootutility/job/HostBios.h"
#include "bootutility/job/SystemFiles.h"
#include "os/Resources.h"
#include "sdk/core/Facade.h"
#include "sdk/format/AdvancedApiHolder.h"
#include "sdk/format/DepositApiHolder.h"
#include "toollib/UTDebug.h"

namespace bootutility::job {

namespace {

constexpr const char* kSource = "BootFormatJob";
// The geometry the affected boards need to start from the key.
constexpr uint8_t kAffectedBoardHeads = 6;
constexpr uint16_t kAffectedBoardSectorsPerTrack = 32;

}  // namespace

CBootFormatJob::~CBootFormatJob() { WaitBeforeDestruction(); }

void CBootFormatJob::OnSuccess() {
    if (Bootable() == 0) {
        Post(UM_FORMAT_DONE);
    } else if (WriteSystemFiles()) {
        Post(UM_FORMAT_DONE);
    } else {
        // Once per run, like the engine's errors: an error of an earlier attempt already told.
        ReportErrorOnce(kFormatErrorGeneral);
    }
}

bool CBootFormatJob::WriteSystemFiles() {
    const std::string root = KeyRoot();
    if (!job::WriteSystemFiles(root)) return false;
    SetKeyLabel();
    return true;
}

void CBootFormatJob::RunBootableFormat() {
    sdk::DepositApiHolder deposit(Key());
    uint64_t usableBytes = 0;
    uint64_t reservedBytes = 0;
    if (deposit.QueryDepositArea(usableBytes, reservedBytes) != sdk::kResultSuccess)
        usableBytes = 0;
    CBootableFormatRequest request(usableBytes);
    if (sdk::GetDeviceStatus(Key()) != sdk::kResultSuccess) {
        Post(UM_FORMAT_ERROR, kFormatErrorGeneral);
        return;
    }
    const std::span<const uint8_t> bootRecord = os::findResource("BIN", kBootRecordResource);
    if (bootRecord.size() != sdk::FormatRequest::kRecordSize) {
        toollib::UTDebugError(kSource, __LINE__, "no boot record");
        Post(UM_FORMAT_ERROR, kFormatErrorGeneral);
        return;
    }
    sdk::AdvancedApiHolder advanced(Key());
    if (CheckHostBios()) request.SetGeometry(kAffectedBoardHeads, kAffectedBoardSectorsPerTrack);
    request.SetReuseLayout(0);
    request.SetBootSector(bootRecord.data());
    request.SetWriteLabelEntry(0);
    FormatWithRetries(advanced, request);
}

}  // namespace bootutility::job
