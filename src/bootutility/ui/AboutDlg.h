#pragma once
// The About box (dialog 104): the about text, the program's version and the attached key's
// firmware version, kept up to date while the box is open.
#include <QLabel>
#include <string>

#include "sdk/core/DeviceHandle.h"
#include "skinlib/GUIButton.h"
#include "skinlib/GUIDialog.h"
#include "skinlib/GUILabel.h"

namespace bootutility::ui {

class CAboutDlg : public skinlib::CGUIDialog {
public:
    static constexpr int kTemplateId = 104;
    static constexpr int IDC_FW_VERSION_TXT = 1008;
    static constexpr int IDC_FW_VERSION_CTL = 1009;
    static constexpr int IDC_ABOUT_TXT = 1010;
    static constexpr int IDC_FORMATTER_VERSION_CTL = 1011;
    static constexpr int IDC_FORMATTER_VERSION_TXT = 1012;

    explicit CAboutDlg(QWidget* parent = nullptr);

    bool OnInitDialog() override;
    // Initialises the box and runs it modally.
    int DoModal();

    // The key whose firmware the box shows; a null handle for none.
    void SetKey(const sdk::DeviceHandle& key) { key_ = key; }
    const sdk::DeviceHandle& GetKey() const { return key_; }

    // The program's product version "a.b.c.d" from its version record; empty when unreadable.
    static std::string ProgramVersion();
    // The key's firmware version cut after four characters ("4.30" of "4.30A"); empty when the
    // query fails.
    static std::string FirmwareText(const sdk::DeviceHandle& key);

    QString FirmwareShown() const { return firmware_.text(); }
    QString VersionShown() const { return version_.text(); }

    // The end of the modal run also ends the box's hold on the key.
    void done(int result) override;

protected:
    bool event(QEvent* event) override;

private:
    void OnKeyChanged();
    void OnKeyRemoved();
    void Centre();

    skinlib::CGUIButton ok_;
    skinlib::CGUILabel aboutText_;
    skinlib::CGUILabel versionCaption_;
    skinlib::CGUILabel version_;
    skinlib::CGUILabel firmwareCaption_;
    skinlib::CGUILabel firmware_;
    QLabel picture_;
    sdk::DeviceHandle key_;
};

}  // namespace bootutility::ui
