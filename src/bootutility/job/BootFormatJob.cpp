/*
 * Bootable variant of the format job: RunBootableFormat builds a start-up-disk request around the
 * boot record and passes it to the shared retry loop; OnSuccess then copies the system files and
 * sets the label.
 */
#include "bootutility/job/BootFormatJob.h"

#include <span>

#include "bootutility/job/BootableFormatRequest.h"
#include "bootutility/job/HostBios.h"
#include "bootutility/job/SystemFiles.h"
#include "os/Resources.h"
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
    if (Bootable() == 0 || WriteSystemFiles()) {
        Succeed();
    } else {
        Fail(kFormatErrorGeneral);
    }
}

bool CBootFormatJob::WriteSystemFiles() {
    if (!KeyReadyAgain()) return false;
    const std::string root = KeyRoot();
    // The lambda reports true only while no other device answers at the key's drive.
    if (!job::WriteSystemFiles(root, [this] { return !OtherDeviceAtDrive(); })) return false;
    // A refused label fails the run only when the key is gone or its volume can no longer be read.
    return LabelSetOrKeyStays(SetKeyLabel());
}

void CBootFormatJob::RunBootableFormat() {
    sdk::DepositApiHolder deposit(Key());
    uint64_t usableBytes = 0;
    uint64_t reservedBytes = 0;
    if (deposit.QueryDepositArea(usableBytes, reservedBytes) != sdk::kResultSuccess)
        usableBytes = 0;
    CBootableFormatRequest request(usableBytes);
    // A key gone or changed by now is found before the first call to the engine.
    const std::span<const uint8_t> bootRecord = os::findResource("BIN", kBootRecordResource);
    if (bootRecord.size() != sdk::FormatRequest::kRecordSize) {
        toollib::UTDebugError(kSource, __LINE__, "no boot record");
        Fail(kFormatErrorGeneral);
        return;
    }
    sdk::AdvancedApiHolder advanced(Key());
    if (CheckHostBios()) request.SetGeometry(kAffectedBoardHeads, kAffectedBoardSectorsPerTrack);
    request.SetReuseLayout(0);
    request.SetBootSector(bootRecord.data());
    // No label entry from the engine; the label follows the system files.
    request.SetWriteLabelEntry(0);
    // Failures are recorded through Fail inside the retry loop, so the result is not checked here.
    FormatWithRetries(advanced, request);
}

}  // namespace bootutility::job
