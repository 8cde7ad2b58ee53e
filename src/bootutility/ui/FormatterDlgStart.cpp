// Start: the warning, the Explorer windows sent away from the key's drive, and the hand-over of
// the key to the format job's worker thread; the volume label's check as it is typed.
#include "bootutility/job/LabelRules.h"
#include "bootutility/ui/FormatterDlg.h"
#include "bootutility/ui/WindowMessages.h"
#include "desklib/SHWinExplorer.h"
#include "os/Clock.h"
#include "sdk/core/Facade.h"

namespace bootutility::ui {

namespace {

constexpr int kWarningString = 43;
constexpr int kWarningCaption = 47;

}  // namespace

void CFormatterDlg::OnStart() {
    if (job_) {
        start_.setEnabled(false);
        const MessageAnswer answer =
            messages_.Show(kWarningString, kWarningCaption, MessageIcon::Warning,
                           MessageButtons::OkCancel, MessageDefault::Cancel);
        if (answer == MessageAnswer::Ok) {
            HandOverToJob();
        } else {
            if (sdk::GetDeviceStatus(CurrentKey()) == 0) {
                start_.setEnabled(true);
                start_.setFocus();
            }
            close_.setEnabled(true);
        }
    }
    // The first reports of the run are handled after this pause.
    PauseWindow(kStartPauseMs);
}

void CFormatterDlg::HandOverToJob() {
    const sdk::DeviceHandle key = CurrentKey();
    char drives[260] = {};
    uint32_t length = sizeof drives;
    sdk::GetDriveLetters(key, drives, &length);
    desklib::SHWinExplorer::ReleaseDrive(drives[0]);
    close_.setEnabled(false);
    progress_.setValue(0);
    job_->SetLabel(label_.GetText());
    job_->SetKey(key);
    job_->SetWindow(this);
    job_->SetBootable(makeBoot_.GetCheck() ? 1 : 0);
    formatting_ = true;
    if (!job_->Start()) {
        // Start stays disabled until a run has reported, so this means a run that never ended:
        // say so rather than wait for a result that cannot come.
        PostWindowMessage(this, UM_FORMAT_ERROR, job::kFormatErrorGeneral);
    }
}

void CFormatterDlg::PostFormatMessage(uint32_t message, uint32_t wParam) {
    PostWindowMessage(this, message, wParam);
}

void CFormatterDlg::OnLabelChanged() {
    const std::string text = label_.GetText();
    if (job::IsLabelAccepted(text)) return;
    messages_.Show(job::kLabelErrorText, job::kLabelErrorCaption, MessageIcon::Error);
    // The whole label goes, not only the offending character; the empty text passes the check.
    label_.SetText("");
}

// The window's thread sleeps as it is told; what it shows meanwhile is its state from before.
void CFormatterDlg::PauseWindow(uint32_t ms) {
    if (isVisible()) repaint();
    os::sleepMs(ms);
}

}  // namespace bootutility::ui
