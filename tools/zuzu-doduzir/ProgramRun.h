#pragma once
// The application on the Linux machine it runs on: the same start-up and window as everywhere,
// over the real system's keys. A QApplication must exist.
#include <functional>
#include <string>

namespace bootutility::ui {
class CFormatterDlg;
}

namespace zdapp {

using Reporter = std::function<void(const std::string& line)>;
using WindowHook = std::function<void(bootutility::ui::CFormatterDlg& window)>;

// The program's exit code. A Datakite this user may not use stops the program before the
// window, with what to install said through say and in a box. hook, when given, gets the window
// as it opens.
int RunOnThisMachine(const Reporter& say, const WindowHook& hook = {});

}  // namespace zdapp
