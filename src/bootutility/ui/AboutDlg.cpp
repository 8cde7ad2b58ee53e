/*
 * Builds the About box's controls in code, fills in the program's version and the given key's
 * firmware when it opens, and keeps the firmware line current from key messages. SetKey must come
 * before DoModal, because OnInitDialog reads the key once for its first text. done clears the key
 * after each run.
 */
#include "bootutility/ui/AboutDlg.h"

#include <QScreen>
#include <cstring>

#include "bootutility/ui/AppIcon.h"
#include "bootutility/ui/UiText.h"
#include "bootutility/ui/WindowMessages.h"
#include "desklib/SHVersionInfo.h"
#include "os/Process.h"
#include "sdk/core/Facade.h"
#include "toollib/LangString.h"

namespace bootutility::ui {

namespace {

constexpr int kTitleString = 46;
constexpr int kNoDeviceString = 72;
constexpr int kOkId = 1;

// Our template: the layout of the UI description moves and stretches these.
void place(QWidget& w, int id, const QRect& r) {
    skinlib::CGUIDialog::SetItemID(&w, id);
    w.setGeometry(r);
}

}  // namespace

CAboutDlg::CAboutDlg(QWidget* parent)
    : CGUIDialog(kTemplateId, parent),
      ok_(this, skinlib::kButtonDefPush),
      aboutText_(this),
      versionCaption_(this),
      version_(this),
      firmwareCaption_(this),
      firmware_(this),
      picture_(this) {
    resize(340, 210);
    picture_.setGeometry(8, 12, 32, 32);
    picture_.setPixmap(AppIcon().pixmap(32, 32));
    place(aboutText_, IDC_ABOUT_TXT, {40, 10, 290, 60});
    place(versionCaption_, IDC_FORMATTER_VERSION_CTL, {40, 78, 160, 16});
    place(version_, IDC_FORMATTER_VERSION_TXT, {200, 78, 130, 16});
    place(firmwareCaption_, IDC_FW_VERSION_CTL, {40, 104, 160, 16});
    place(firmware_, IDC_FW_VERSION_TXT, {200, 104, 130, 16});
    place(ok_, kOkId, {255, 176, 75, 24});
    connect(&ok_, &QPushButton::clicked, this, &QDialog::accept);
}

std::string CAboutDlg::ProgramVersion() {
    desklib::SHVersionRecord record;
    if (!desklib::SHVersionInfo::Read(os::programPath(), record)) return {};
    const auto& v = record.productVersion;
    return std::to_string(v[0]) + "." + std::to_string(v[1]) + "." + std::to_string(v[2]) + "." +
           std::to_string(v[3]);
}

std::string CAboutDlg::FirmwareText(const sdk::DeviceHandle& key) {
    // Zeroed so a failed query leaves no text; strnlen stops at four characters, even when the
    // version fills the buffer without a terminator.
    char buffer[8] = {};
    uint32_t length = sizeof buffer;
    sdk::GetFirmwareVersion(key, buffer, &length);  // a failed query leaves the buffer empty
    return std::string(buffer, strnlen(buffer, 4));
}

bool CAboutDlg::OnInitDialog() {
    CGUIDialog::OnInitDialog();
    version_.SetText(ProgramVersion());
    // A null key, which ShowAboutBox sets when the device status is not 0, shows string 72 instead
    // of a query.
    firmware_.SetText(key_ ? FirmwareText(key_) : LoadText(kNoDeviceString));
    RegisterControl(kOkId, ok_);
    RegisterControl(IDC_ABOUT_TXT, aboutText_);
    RegisterControl(IDC_FORMATTER_VERSION_CTL, versionCaption_);
    RegisterControl(IDC_FORMATTER_VERSION_TXT, version_);
    RegisterControl(IDC_FW_VERSION_CTL, firmwareCaption_);
    RegisterControl(IDC_FW_VERSION_TXT, firmware_);
    setWindowTitle(QString::fromStdString(LoadText(kTitleString)));
    LayoutControls();
    // Centred after the layout, so the size that is centred is the final one.
    Centre();
    return true;
}

int CAboutDlg::DoModal() {
    OnInitDialog();
    return exec();
}

void CAboutDlg::Centre() {
    const QWidget* over = parentWidget();
    // Centres over the parent's frame when there is one, else over the screen's work area; with
    // neither, the box stays where it is.
    const QRect area = over ? over->frameGeometry()
                            : (screen() ? screen()->availableGeometry() : QRect());
    if (area.isEmpty()) return;
    QRect frame = frameGeometry();
    frame.moveCenter(area.center());
    move(frame.topLeft());
}

bool CAboutDlg::event(QEvent* event) {
    if (CWindowMessage::Is(event)) {
        const auto* message = static_cast<CWindowMessage*>(event);
        if (message->Message() == UM_KEY_CHANGED) OnKeyChanged();
        if (message->Message() == UM_KEY_REMOVED) OnKeyRemoved();
        // Every window message is taken here, including ones the box does not act on, so none
        // reaches the base dialog.
        return true;
    }
    return CGUIDialog::event(event);
}

void CAboutDlg::OnKeyChanged() {
    firmware_.SetText(FirmwareText(key_));
}

void CAboutDlg::OnKeyRemoved() {
    firmware_.SetText(LoadText(kNoDeviceString));
}

// The box's window ends with its modal run: it forgets the key.
void CAboutDlg::done(int result) {
    CGUIDialog::done(result);
    // Cleared after the run so a key set for one opening does not carry over to the next; SetKey
    // sets it again.
    key_ = sdk::DeviceHandle();
}

}  // namespace bootutility::ui
