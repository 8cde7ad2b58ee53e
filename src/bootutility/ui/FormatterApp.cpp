/*
 * Runs the program's start-up and shutdown around the main window, and passes a second copy's
 * start on to that window. A second copy is turned away before the SDK starts. The first copy
 * writes the library versions, starts the SDK and runs the dialog modally, and ExitInstance stops
 * the SDK afterwards.
 */
#include "bootutility/ui/FormatterApp.h"

#include "bootutility/ui/FormatterDlg.h"
#include "bootutility/ui/WindowMessages.h"
#include "desklib/DeskLibVersion.h"
#include "os/DebugOutput.h"
#include "sdk/core/Facade.h"
#include "sdk/discovery/SdkInit.h"
#include "skinlib/SkinLibVersion.h"
#include "toollib/ToolLibVersion.h"

namespace bootutility::ui {

CFormatterApp::CFormatterApp() = default;

CFormatterApp::~CFormatterApp() {
    Release();
}

void CFormatterApp::WriteVersionLines() {
    const std::pair<const char*, const char*> lines[] = {
        {"SKINLIB   version = ", skinlib::SKINLIBGetVersion()},
        {"TOOLLIB  version = ", toollib::TOOLLIBGetVersion()},
        {"DESKLIB version = ", desklib::DESKLIBGetVersion()},
        {"SDK     version = ", sdk::GetLibraryVersion()},
    };
    for (const auto& [label, version] : lines) {
        os::debugOutput(std::string(label) + version + "\n");
    }
}

bool CFormatterApp::InitInstance() {
    if (Check(kInstanceName, UM_SECOND_INSTANCE) != kFirstCopy) {
        Release();
        return false;
    }
    WriteVersionLines();
    try {
        // Exceptions are swallowed so that the window still opens.
        sdk::SdkInit();  // a failed start shows later as no key in the window
    } catch (...) {
    }
    {
        CFormatterDlg dlg;
        // The QPointer goes null when dlg is destroyed at the end of this block.
        mainWindow_ = &dlg;
        if (windowHook_) windowHook_(dlg);
        dlg.DoModal();
    }
    return false;
}

int CFormatterApp::ExitInstance() {
    mainWindow_ = nullptr;
    sdk::SdkFini();
    return 0;
}

// The channel's thread only posts; the window is reached on this object's (the UI) thread.
void CFormatterApp::OnInstanceMessage(uint32_t message) {
    PostWindowMessage(this, message);
}

bool CFormatterApp::event(QEvent* event) {
    if (!CWindowMessage::Is(event)) return QObject::event(event);
    const auto* message = static_cast<CWindowMessage*>(event);
    if (message->Message() == UM_SECOND_INSTANCE && mainWindow_) {
        mainWindow_->show();
        // The window is shown first, then gets the message itself so it can act on it.
        PostWindowMessage(mainWindow_, UM_SECOND_INSTANCE);
    }
    // Every window message is consumed here, whether it is acted on or not.
    return true;
}

}  // namespace bootutility::ui
