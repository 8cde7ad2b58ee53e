// Start: the warning, the Explorer windows sent away from the key's drive, and the hand-over of
// the key to the format job's worker thread; the volume label's check as it is typed.
#include "bootutility/job/KeyDrive.h"
#include "bootutility/job/KeyIdentity.h"
#include "bootutility/job/LabelRules.h"
#include "bootutility/ui/FormatterDlg.h"
#include "bootutility/ui/UiText.h"
#include "bootutility/ui/WindowMessages.h"
#include "desklib/SHWinExplorer.h"
#include "os/Clock.h"
#include "sdk/core/Facade.h"

namespace bootutility::ui {

namespace {

constexpr int kWarningString = 43;
constexpr int kWarningCaption = 47;

// The refusal of a character code page 850 cannot hold, naming it in place of the text's %s.
std::string CodePageRefusal(const std::string& character) {
    std::string text = LoadText(job::kLabelCodePageText);
    if (const size_t at = text.find("%s"); at != std::string::npos)
        text.replace(at, 2, "\"" + character + "\"");
    return text;
}

}  // namespace

void CFormatterDlg::OnStart() {
    if (job_ && !StartInProgress() && !ending_) ConfirmAndHandOver();
    // The first reports of the run are handled after this pause.
    PauseWindow(kStartPauseMs);
}

// The warning is about the key shown when it opens. Keys may come and go while it is open: the
// answer counts only for that key, still alone and under the same drive. Another key in its
// place is asked about anew (the label typed stays, the display shows the new key); no key at
// all is refused as the job refuses a key that is gone; a second key ends the program.
void CFormatterDlg::ConfirmAndHandOver() {
    start_.setEnabled(false);
    confirming_ = true;
    for (;;) {
        const sdk::DeviceHandle asked = CurrentKey();
        const job::KeyIdentity confirmed = job::IdentityOf(asked);
        const MessageAnswer answer =
            messages_.Show(kWarningString, kWarningCaption, MessageIcon::Warning,
                           MessageButtons::OkCancel, MessageDefault::Cancel);
        if (ending_ || AcceptedKeys() > 1) return;  // the one-Datakite message ends the program
        if (answer != MessageAnswer::Ok) {
            OnWarningCancelled();
            return;
        }
        const sdk::DeviceHandle now = CurrentKey();
        const job::KeyIdentity present = job::IdentityOf(now);
        if (present.IsEmpty()) {
            confirming_ = false;
            formatting_ = true;
            close_.setEnabled(false);
            PostWindowMessage(this, UM_FORMAT_ERROR, job::kFormatErrorGeneral);
            return;
        }
        if (present == confirmed && now == asked) {
            confirming_ = false;
            HandOverToJob(now);
            return;
        }
    }
}

void CFormatterDlg::OnWarningCancelled() {
    confirming_ = false;
    if (sdk::GetDeviceStatus(CurrentKey()) == 0) {
        start_.setEnabled(true);
        start_.setFocus();
    }
    close_.setEnabled(true);
}

void CFormatterDlg::HandOverToJob(const sdk::DeviceHandle& key) {
    const std::string roots = job::KeyRoots(key);
    desklib::SHWinExplorer::ReleaseDrive(roots.empty() ? '\0' : roots[0]);
    close_.setEnabled(false);
    progress_.setValue(0);
    job_->SetLabel(label_.GetText());
    job_->SetKey(key);
    job_->SetReportSink(this);
    job_->SetBootable(makeBoot_.GetCheck() ? 1 : 0);
    formatting_ = true;
    if (!job_->Start()) {
        // No thread for the run: it ends here, told as a run that could not format.
        PostWindowMessage(this, UM_FORMAT_ERROR, job::kFormatErrorGeneral);
    }
}

void CFormatterDlg::FormatProgress(uint16_t percent) {
    PostWindowMessage(this, UM_FORMAT_PROGRESS, percent);
}

void CFormatterDlg::FormatDone() { PostWindowMessage(this, UM_FORMAT_DONE); }

void CFormatterDlg::FormatError(job::FormatErrorCode code) {
    PostWindowMessage(this, UM_FORMAT_ERROR, code);
}

void CFormatterDlg::OnLabelChanged() {
    const std::string text = label_.GetText();
    if (job::IsLabelAccepted(text)) return;
    if (job::CheckLabel(text) == job::LabelVerdict::OutsideCodePage) {
        messages_.ShowText(CodePageRefusal(job::FirstOutsideCodePage(text)),
                           LoadText(job::kLabelErrorCaption), MessageIcon::Error);
    } else {
        messages_.Show(job::kLabelErrorText, job::kLabelErrorCaption, MessageIcon::Error);
    }
    // The whole label goes, not only the offending character; the empty text passes the check.
    label_.SetText("");
}

// The window's thread sleeps as it is told; what it shows meanwhile is its state from before.
void CFormatterDlg::PauseWindow(uint32_t ms) {
    if (isVisible()) repaint();
    os::sleepMs(ms);
}

}  // namespace bootutility::ui
