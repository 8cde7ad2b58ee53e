#pragma once
// The main window on a simulated PC, for the window tests: made, initialised and shown with its
// message boxes answered by the test; keys plugged in as a person plugs them.
#include <QCoreApplication>
#include <QKeyEvent>
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>

#include "UiFixture.h"
#include "bootutility/ui/FormatterDlg.h"
#include "sdk/discovery/DeviceListener.h"

namespace uitest {

// Every key the SDK tells its listeners of, by serial.
class SeenKeys : public sdk::DeviceListener {
public:
    SeenKeys() { sdk::RegisterDeviceListener(this); }
    ~SeenKeys() override { sdk::UnregisterDeviceListener(this); }
    void DeviceConnected(sdk::DeviceHandle device) override {
        std::lock_guard lock(mutex_);
        serials_.push_back(device.Record()->Serial());
    }
    void DeviceDisconnected(sdk::DeviceHandle) override {}
    bool seen(const std::string& serial) const {
        std::lock_guard lock(mutex_);
        return std::find(serials_.begin(), serials_.end(), serial) != serials_.end();
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> serials_;
};

class FormatterDlgTest : public UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        shown.clear();  // a test that starts afresh part-way
        dlg = std::make_unique<bootutility::ui::CFormatterDlg>();
        answerBoxes(dlg->Messages());
        ASSERT_TRUE(dlg->OnInitDialog());
        dlg->show();
    }
    void TearDown() override {
        dlg.reset();
        UiFixture::TearDown();
    }
    PluggedDevice plugDatakite(const std::string& firmware = "4.30", char letter = 'E',
                               const std::string& serial = "DK0123456789ABCD") {
        return pc->plug(SimPc::key(datakite(firmware, serial)), letter);
    }
    // Shown whole: Start offered and the drive in the title (a key's interface may be announced
    // before its volume).
    bool keyShown() const {
        return dlg->StartButton().isEnabled() && dlg->windowTitle().endsWith(":\\");
    }
    // The program ended through the OK path.
    bool ended() const { return !dlg->isVisible() && dlg->result() == QDialog::Accepted; }
    std::string title() const { return dlg->windowTitle().toStdString(); }
    // Long enough for discovery to have told the window of anything still on its way.
    static void settle() { pumpFor(4000); }

    std::unique_ptr<bootutility::ui::CFormatterDlg> dlg;
};

// Typed characters, as a person types them.
inline void type(QWidget& edit, const std::string& text) {
    edit.setFocus();
    for (char c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(QChar(c)));
        QCoreApplication::sendEvent(&edit, &press);
    }
}

}  // namespace uitest
