/*
 * Sets up and runs the main formatter window. OnInitDialog loads the UI description, and only when
 * that works does it go on to the skin, language, menu, default states, settings, key watch and
 * format job, in that order. Without the description the window stays bare. Menu commands, the
 * About box, the topmost switch and the end of the program then work on that state.
 */
#include "bootutility/ui/FormatterDlg.h"

#include <QScreen>

#include "bootutility/job/KeyDrive.h"
#include "bootutility/ui/AppIcon.h"
#include "bootutility/ui/LanguageSelection.h"
#include "bootutility/ui/UiText.h"
#include "bootutility/ui/WindowMessages.h"
#include "os/DebugOutput.h"
#include "sdk/core/Facade.h"
#include "toollib/LangString.h"
#include "toollib/UIDocument.h"

namespace bootutility::ui {

namespace {

constexpr int kTitleString = 46;
constexpr int kFrameString = 65;

}  // namespace

int CFormatterDlg::DoModal() {
    // Initialisation runs once; a failed load leaves initialised_ false, so the next DoModal tries
    // again.
    if (!initialised_) OnInitDialog();
    return exec();
}

bool CFormatterDlg::OnInitDialog() {
    toollib::GetUIDocument();
    if (!toollib::LoadUIDocument(toollib::kUIDocumentResourceId)) {
        // Without its description the window only offers Close.
        os::debugOutput("CProperties Init - FAIL!!!!\n");
        return true;
    }
    CGUIDialog::OnInitDialog();
    setWindowIcon(AppIcon());
    DecideStartLanguage();
    RegisterControls();
    int showMenu = 0;
    const auto general = toollib::GetElementByName("General");
    // The menu appears only when ShowMenu is set and the language menu could be built.
    if (general.GetBool("ShowMenu", showMenu) && showMenu && BuildLanguageMenu()) {
        SetMenuBar(menuBar_);
    }
    setWindowTitle(QString::fromStdString(LoadText(kTitleString)));
    frame_.setTitle(QString::fromStdString(LoadText(kFrameString)));
    LayoutControls();
    quick_.SetCheck(true);
    makeBoot_.SetCheck(true);
    start_.setEnabled(false);
    formatRunning_ = false;
    progress_.setRange(0, 100);
    progress_.setValue(0);
    ReadGeneralSettings();
    // The watch starts only after the description has loaded, because it reads its accepted texts
    // from that description.
    watch_.Start(job::AcceptedTextsOfUIDocument());
    raise();
    job_ = std::make_unique<job::CBootFormatJob>();
    Centre();
    setFocus();
    initialised_ = true;
    return true;
}

void CFormatterDlg::ReadGeneralSettings() {
    const auto general = toollib::GetElementByName("General");
    general.GetString("DefaultLabel", defaultLabel_);
}

void CFormatterDlg::Centre() {
    const QScreen* s = screen();
    if (!s) return;
    QRect frame = frameGeometry();
    frame.moveCenter(s->availableGeometry().center());
    move(frame.topLeft());
}

void CFormatterDlg::SetTopMost(bool on) {
    const bool visible = isVisible();
    const QRect placed = geometry();
    // The geometry is saved before the flag change and put back afterwards, and a window that was
    // shown is shown again.
    setWindowFlag(Qt::WindowStaysOnTopHint, on);  // hides a shown window
    setGeometry(placed);
    if (visible) show();
}

void CFormatterDlg::UpdateTitle() {
    setWindowTitle(QString::fromStdString(LoadText(kTitleString) + " " +
                                          job::KeyRoots(CurrentKey())));
    frame_.setTitle(QString::fromStdString(LoadText(kFrameString)));
}

void CFormatterDlg::OnCommand(int id) {
    if (id >= kFirstLanguageCommand && id <= kLastLanguageCommand) {
        SelectLanguage(id);
    } else if (id == kAboutCommand) {
        ShowAboutBox();
    }
}

void CFormatterDlg::ShowAboutBox() {
    const sdk::DeviceHandle key = CurrentKey();
    // The About box gets the key only when its status is 0; otherwise it shows no device.
    about_.SetKey(sdk::GetDeviceStatus(key) == 0 ? key : sdk::DeviceHandle());
    about_.DoModal();
}

// Checked stays checked; any other state becomes unchecked.
void CFormatterDlg::OnMakeBootClicked() {
    makeBoot_.SetCheck(makeBoot_.GetCheck());
}

void CFormatterDlg::EndProgram() {
    ending_ = true;
    // A warning still open under the message that ends the program is answered Cancel.
    messages_.CloseAll();
    labelText_ = label_.GetText();
    // An open About box is ended too, so its modal run does not outlive the main one.
    if (about_.isVisible()) about_.done(QDialog::Rejected);  // the quit ends every modal run
    QDialog::accept();
}

// Close, Escape and the window's close box: not while Close is disabled (a format runs).
void CFormatterDlg::reject() {
    // While Close is disabled the request is dropped and the window stays open.
    if (!close_.isEnabled()) return;
    CGUIDialog::reject();
}

}  // namespace bootutility::ui
