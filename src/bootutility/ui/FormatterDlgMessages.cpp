// The main window's private messages: key arrival and removal, the format job's reports, and a
// second copy of the program.
#include <QScreen>
#include <optional>

#include "bootutility/job/FormatReportTexts.h"
#include "bootutility/ui/CapacityText.h"
#include "bootutility/ui/FormatterDlg.h"
#include "bootutility/ui/UiText.h"
#include "bootutility/ui/WindowMessages.h"
#include "desklib/WindowsKind.h"
#include "sdk/core/Facade.h"
#include "sdk/transport/DeviceQueries.h"
#include "toollib/UTDebug.h"

namespace bootutility::ui {

namespace {

constexpr const char* kSource = "FormatterDlg";
constexpr uint32_t kRemovalPauseMs = 2000;
constexpr uint32_t kDonePauseMs = 4500;
constexpr uint32_t kWindowsMePauseMs = 3000;

constexpr int kFatString = 10;
constexpr int kDefaultAllocationString = 39;
constexpr int kTooManyKeysString = 25;
constexpr int kAlreadyRunningString = 32;
constexpr int kUnknownDeviceCaption = 50;
constexpr int kErrorCaption = 54;

}  // namespace

void CFormatterDlg::KeyAccepted(const sdk::DeviceHandle&) {
    PostWindowMessage(this, UM_KEY_CHANGED);
}

void CFormatterDlg::SecondKey(const sdk::DeviceHandle&) {
    PostWindowMessage(this, UM_KEY_CHANGED);
}

// A device that is not ours is ignored without a word; one of ours with a firmware this utility
// may not format is told when the window handles the change.
void CFormatterDlg::KeyRefused(const sdk::DeviceHandle&, job::KeyRefusal why) {
    if (why == job::KeyRefusal::Unsupported) PostWindowMessage(this, UM_KEY_CHANGED);
}

void CFormatterDlg::KeyGone(const sdk::DeviceHandle&) {
    PostWindowMessage(this, UM_KEY_REMOVED);
}

void CFormatterDlg::KeyChanged(const sdk::DeviceHandle&) {
    PostWindowMessage(this, UM_KEY_CHANGED);
}

bool CFormatterDlg::event(QEvent* event) {
    if (CWindowMessage::Is(event)) {
        const auto* message = static_cast<CWindowMessage*>(event);
        OnWindowMessage(message->Message(), message->WParam());
        return true;
    }
    return CGUIDialog::event(event);
}

void CFormatterDlg::OnWindowMessage(uint32_t message, uint32_t wParam) {
    // Without its description the window only offers Close.
    if (!initialised_) return;
    switch (message) {
        case UM_KEY_REMOVED: OnKeyRemoved(); break;
        case UM_KEY_CHANGED: OnKeyChanged(); break;
        case UM_FORMAT_MARK_RUNNING:
        case UM_FORMAT_MARK_RUNNING_2: formatRunning_ = true; break;
        case UM_FORMAT_PROGRESS: progress_.setValue(int(wParam & 0xFFFF)); break;
        case UM_FORMAT_DONE:
        case UM_FORMAT_ERROR:
            // After the message that ends the program (a second Datakite during the format),
            // the run's outcome is told no more: one message, and the program ends.
            if (ending_) {
                formatRunning_ = false;
                formatting_ = false;
            } else if (message == UM_FORMAT_DONE) {
                OnFormatDone();
            } else {
                OnFormatError(wParam);
            }
            break;
        case UM_SECOND_INSTANCE: OnSecondInstance(); break;
        default: break;
    }
}

void CFormatterDlg::OnKeyChanged() {
    if (AcceptedKeys() > 1) {
        if (tooManyReported_.exchange(1) == 0) {
            messages_.Show(kTooManyKeysString, kErrorCaption, MessageIcon::Error);
            EndProgram();
        }
        return;
    }
    const sdk::SdkResult status = sdk::GetDeviceStatus(CurrentKey());
    if (watch_.TakeUnsupportedKey()) {
        messages_.Show(job::kUnsupportedKeyText, kUnknownDeviceCaption, MessageIcon::Error);
        toollib::UTDebugError(kSource, 400, "CFormatterDlg::OnTessarionInsert\n");
        EndProgram();
        return;
    }
    if (status != 0) return;
    if (formatRunning_) {
        CompleteFormat();
    } else {
        FillDisplay();
    }
}

void CFormatterDlg::FillDisplay() {
    const sdk::DeviceHandle key = CurrentKey();
    // A key that announces itself again during a Start is shown, but Start waits for the
    // format's result (a second Start would change the job under its running worker), and the
    // label typed for the format stays.
    if (!StartInProgress()) {
        close_.SetDefaultButton(false);
        start_.SetDefaultButton(true);
        start_.setEnabled(true);
        start_.setFocus();
    }
    std::optional<uint64_t> volumeBytes;
    const sdk::SdkResult capacity = sdk::GetVolumeCapacity(key, &volumeBytes);
    UpdateTitle();
    if (capacity == 0) capacity_.SetText(CapacityText(volumeBytes));
    char version[8] = {};
    uint32_t length = sizeof version;
    if (sdk::GetFirmwareVersion(key, version, &length) == 0) {
        firmware_.SetText(std::string("FW: ") + version);
        firmware_.show();
    }
    fileSystem_.clear();
    fileSystem_.AddItem(LoadText(kFatString));
    fileSystem_.setCurrentIndex(0);
    allocation_.clear();
    allocation_.AddItem(LoadText(kDefaultAllocationString));
    allocation_.setCurrentIndex(0);
    if (!StartInProgress()) label_.SetText(defaultLabel_);
    about_.SetKey(key);
    if (about_.isVisible()) PostWindowMessage(&about_, UM_KEY_CHANGED);
}

void CFormatterDlg::OnKeyRemoved() {
    if (formatRunning_ || AcceptedKeys() != 0) {
        PauseWindow(kRemovalPauseMs);
        return;
    }
    start_.SetDefaultButton(false);
    close_.SetDefaultButton(true);
    start_.setEnabled(false);
    capacity_.SetText("");
    fileSystem_.clear();
    allocation_.clear();
    firmware_.SetText("FW:");
    if (!StartInProgress()) label_.SetText("");
    if (about_.isVisible()) PostWindowMessage(&about_, UM_KEY_REMOVED);
    UpdateTitle();
}

void CFormatterDlg::OnFormatDone() {
    formatRunning_ = true;
    progress_.setValue(100);
    PauseWindow(kDonePauseMs);
    CompleteFormat();
}

void CFormatterDlg::CompleteFormat() {
    progress_.setValue(100);
    if (desklib::GetWindowsKind() == desklib::kWindowsMe) PauseWindow(kWindowsMePauseMs);
    formatRunning_ = false;
    formatting_ = false;
    messages_.Show(job::kFormatDoneText, job::kFormatCompleteCaption, MessageIcon::Information);
    progress_.setValue(0);
    close_.setEnabled(true);
    start_.setEnabled(AcceptedKeys() != 0);
}

void CFormatterDlg::OnFormatError(uint32_t code) {
    // A code no job sends has no text of its own, and ends nothing.
    const bool known = code <= job::kFormatErrorNotSupported;
    const job::FormatErrorText text = job::TextOfFormatError(code);
    formatRunning_ = false;
    formatting_ = false;
    if (known) {
        messages_.Show(text.text, job::kFormatErrorCaption, MessageIcon::Error);
    } else {
        messages_.ShowText("", LoadText(job::kFormatErrorCaption), MessageIcon::Error);
    }
    start_.setEnabled(true);
    close_.setEnabled(true);
    progress_.setValue(0);
    if (known && text.ends) EndProgram();
    PostWindowMessage(this, UM_KEY_REMOVED);
}

void CFormatterDlg::OnSecondInstance() {
    // Above every other program's window while the user is told, behind them again after.
    SetTopMost(true);
    Centre();
    messages_.Show(kAlreadyRunningString, kErrorCaption, MessageIcon::Error);
    SetTopMost(false);
    Centre();
}

}  // namespace bootutility::ui
