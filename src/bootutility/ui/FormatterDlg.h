#pragma once
// The main window (dialog 102): shows the one supported key that is plugged in, its capacity,
// file system and firmware, the format options, and the format's progress and result. Key events
// and the format job's reports arrive from other threads as posted window messages; every
// control is touched on the window's own thread only.
//
// The window listens for keys from its initialisation to its destruction, and owns the one
// format job; destroying the window waits for a format in progress (the job's own rule).
#include <QGroupBox>
#include <QMenuBar>
#include <QProgressBar>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "bootutility/job/BootFormatJob.h"
#include "bootutility/job/KeyWatch.h"
#include "bootutility/job/FormatReport.h"
#include "bootutility/ui/AboutDlg.h"
#include "bootutility/ui/GroupFrame.h"
#include "bootutility/ui/MessagePresenter.h"
#include "sdk/core/DeviceHandle.h"
#include "skinlib/GUIButton.h"
#include "skinlib/GUICheckBox.h"
#include "skinlib/GUIComboBox.h"
#include "skinlib/GUIDialog.h"
#include "skinlib/GUIEdit.h"
#include "skinlib/GUILabel.h"

namespace bootutility::ui {

class CFormatterDlg : public skinlib::CGUIDialog,
                      public job::CKeyWatchOwner,
                      public job::CFormatReportSink {
public:
    static constexpr int kTemplateId = 102;
    static constexpr int IDCANCEL = 2;
    static constexpr int IDC_FORMAT_BUTTON = 1000;
    static constexpr int IDC_CAPACITY_TXT = 1001;
    static constexpr int IDC_FS_TXT = 1002;
    static constexpr int IDC_ALOCATION_LABEL = 1003;
    static constexpr int IDC_VOLUME_LABEL_EDIT = 1004;
    static constexpr int IDC_VOLUME_LABEL_TXT = 1005;
    static constexpr int IDC_QUICK_FORMAT_CHECK = 1006;
    static constexpr int IDC_MAKE_BOOT_CHECK = 1007;
    static constexpr int IDC_STATIC_FRAME = 1015;
    static constexpr int IDC_PROGRESS_BAR = 1016;
    static constexpr int IDC_FAT_ENTRY = 1017;
    static constexpr int IDC_CAPACITY_ENTRY = 1018;
    static constexpr int IDC_ALLOC_US = 1019;
    static constexpr int IDC_FW_TEXT = 1020;
    // Menu commands: the languages, and the About box.
    static constexpr int kFirstLanguageCommand = 1236;
    static constexpr int kLastLanguageCommand = 1246;
    static constexpr int kAboutCommand = 1066;
    static constexpr int kLabelLimit = 11;
    // The window's thread waits this long after starting a format before it goes on.
    static constexpr uint32_t kStartPauseMs = 3000;

    explicit CFormatterDlg(QWidget* parent = nullptr);
    ~CFormatterDlg() override;

    bool OnInitDialog() override;
    // Initialises the window and runs it modally; the modal result.
    int DoModal();

    CMessagePresenter& Messages() { return messages_; }
    CAboutDlg& AboutBox() { return about_; }

    // The key watch's news (the SDK's poll thread): posted to the window as UM_KEY_CHANGED or
    // UM_KEY_REMOVED; the window reads the watch's counts when it handles them.
    void KeyAccepted(const sdk::DeviceHandle& key) override;
    void KeyRefused(const sdk::DeviceHandle& key, job::KeyRefusal why) override;
    void SecondKey(const sdk::DeviceHandle& key) override;
    void KeyGone(const sdk::DeviceHandle& key) override;
    void KeyChanged(const sdk::DeviceHandle& key) override;

    // The format job's reports (its worker thread): posted to the window as they come, as
    // UM_FORMAT_PROGRESS, UM_FORMAT_DONE and UM_FORMAT_ERROR.
    void FormatProgress(uint16_t percent) override;
    void FormatDone() override;
    void FormatError(job::FormatErrorCode code) override;

    // Menu and system-menu commands.
    void OnCommand(int id);

    job::CKeyWatch& KeyWatch() { return watch_; }
    sdk::DeviceHandle CurrentKey() const { return watch_.CurrentKey(); }
    uint16_t AcceptedKeys() const { return watch_.AcceptedKeys(); }
    bool IsFormatRunning() const { return formatRunning_; }
    // From an accepted Start until the format's result has been handled.
    bool IsFormatting() const { return formatting_; }
    // The format job; null when the window's initialisation stopped early.
    job::CBootFormatJob* Job() const { return job_.get(); }
    bool IsInitialised() const { return initialised_; }
    const std::string& DefaultLabel() const { return defaultLabel_; }
    const std::string& AllowedVendor() const { return watch_.Texts().vendor; }
    const std::string& AllowedProduct() const { return watch_.Texts().product; }
    QMenuBar* LanguageMenuBar() const { return menuBar_; }
    const std::map<int, uint16_t>& LanguageMap() const { return languageMap_; }
    int CurrentLanguageItem() const { return currentLanguageItem_; }

    // The controls, for the program's own wiring and for tests.
    skinlib::CGUIButton& StartButton() { return start_; }
    skinlib::CGUIButton& CloseButton() { return close_; }
    skinlib::CGUIEdit& CapacityEdit() { return capacity_; }
    skinlib::CGUIEdit& LabelEdit() { return label_; }
    skinlib::CGUIComboBox& FileSystemCombo() { return fileSystem_; }
    skinlib::CGUIComboBox& AllocationCombo() { return allocation_; }
    skinlib::CGUICheckBox& QuickFormatCheck() { return quick_; }
    skinlib::CGUICheckBox& MakeBootCheck() { return makeBoot_; }
    skinlib::CGUILabel& FirmwareLabel() { return firmware_; }
    QProgressBar& ProgressBar() { return progress_; }
    QGroupBox& OptionsFrame() { return frame_; }

    // Close, Escape and the window's close box end the run, except while Close is disabled.
    void reject() override;

protected:
    bool event(QEvent* event) override;

private:
    void BuildTemplate();
    void RegisterControls();
    void ReadGeneralSettings();

    // Window messages.
    void OnWindowMessage(uint32_t message, uint32_t wParam);
    void OnKeyChanged();
    void FillDisplay();
    void OnKeyRemoved();
    void OnFormatDone();
    void CompleteFormat();
    void OnFormatError(uint32_t code);
    void OnSecondInstance();

    // Language menu.
    bool BuildLanguageMenu();
    void RetextMenu();
    void SelectLanguage(int command);

    // Start: the warning, then the hand-over to the format job's worker thread, of the key the
    // warning was about and of no other.
    void OnStart();
    void ConfirmAndHandOver();
    void OnWarningCancelled();
    void HandOverToJob(const sdk::DeviceHandle& key);
    // From Start until the run's result has been handled: key events leave Start and the label
    // as they are.
    bool StartInProgress() const { return confirming_ || formatting_; }
    // Every change of the label's text (EN_CHANGE).
    void OnLabelChanged();
    // A wait of the window's thread, with the window drawn as it stands first.
    void PauseWindow(uint32_t ms);

    void OnMakeBootClicked();
    void ShowAboutBox();
    void UpdateTitle();
    // Ends the program: the OK path.
    void EndProgram();
    void Centre();
    // Keeps the window above other programs' windows, or lets it go back among them; its place
    // and size stay.
    void SetTopMost(bool on);

    skinlib::CGUILabel capacityCaption_;
    skinlib::CGUILabel firmware_;
    skinlib::CGUIEdit capacity_;
    skinlib::CGUILabel fileSystemCaption_;
    skinlib::CGUIComboBox fileSystem_;
    skinlib::CGUILabel allocationCaption_;
    skinlib::CGUIComboBox allocation_;
    skinlib::CGUILabel labelCaption_;
    skinlib::CGUIEdit label_;
    CGroupFrame frame_;
    skinlib::CGUICheckBox quick_;
    skinlib::CGUICheckBox makeBoot_;
    QProgressBar progress_;
    skinlib::CGUIButton start_;
    skinlib::CGUIButton close_;

    CMessagePresenter messages_;
    CAboutDlg about_;
    std::string labelText_;
    std::string defaultLabel_;
    bool initialised_ = false;
    // Marked by the format's done message only, as the key and done handlers expect.
    bool formatRunning_ = false;
    // Start to result: key events refresh the fields but leave Start disabled meanwhile.
    bool formatting_ = false;
    bool confirming_ = false;
    // Set once the program is ending: nothing starts after that.
    bool ending_ = false;
    std::unique_ptr<job::CBootFormatJob> job_;

    QMenuBar* menuBar_ = nullptr;  // owned by the window once attached
    std::map<int, uint16_t> languageMap_;
    int currentLanguageItem_ = 0;

    // Listens from the initialisation to the destruction; stopped first in the destructor.
    job::CKeyWatch watch_{*this};
    std::atomic<uint32_t> tooManyReported_{0};
};

}  // namespace bootutility::ui
