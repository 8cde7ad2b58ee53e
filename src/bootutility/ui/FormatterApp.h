#pragma once
// The application object: makes sure it is the only copy, writes the library versions to the
// debug output, starts the SDK, runs the main window modally and stops the SDK at exit. The whole
// life of the program is the main window's modal run.
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

#include "bootutility/ui/FormatterDlg.h"
#include "bootutility/ui/InstanceGuard.h"

namespace bootutility::ui {

class CFormatterApp : public QObject, public CInstanceGuard {
public:
    static constexpr const char* kInstanceName = "Zuzu Doduzir";

    CFormatterApp();
    ~CFormatterApp() override;

    // Start-up, in its order. Returns false always: the program goes straight to exit, either as
    // a second copy (at once, silently) or after the main window's modal run.
    bool InitInstance();
    // Stops the SDK; the exit code.
    int ExitInstance();

    // The running main window; null before and after its modal run.
    CFormatterDlg* GetMainWindow() const { return mainWindow_; }
    // Called with the main window before its modal run (tests drive the window from here).
    void SetWindowHook(std::function<void(CFormatterDlg&)> hook) { windowHook_ = std::move(hook); }

    // The four version lines, each a label, the version text and a line feed.
    static void WriteVersionLines();

protected:
    void OnInstanceMessage(uint32_t message) override;
    bool event(QEvent* event) override;

private:
    QPointer<CFormatterDlg> mainWindow_;
    std::function<void(CFormatterDlg&)> windowHook_;
};

}  // namespace bootutility::ui
