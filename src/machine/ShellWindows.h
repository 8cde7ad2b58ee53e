#pragma once
// The shell's window collection: every Explorer and browser window the shell knows, with what
// the program needs of one (its location, a navigation, its window handle), and the posting of
// window messages to such a handle.
#include <cstdint>
#include <memory>
#include <string>

namespace machine {

using WindowHandle = uintptr_t;  // 0 is no window

// Window messages the program posts to shell windows.
constexpr uint32_t kWmClose = 0x0010;
constexpr uint32_t kWmQuit = 0x0012;
constexpr uint32_t kWmSysCommand = 0x0112;
constexpr uintptr_t kScClose = 0xF060;

class ShellWindow {
public:
    virtual ~ShellWindow() = default;

    // False for a window without the web-browser interface (it has no location to ask for).
    virtual bool isWebBrowser() const = 0;
    // The location as a URL ("file:///E:/"); empty when it cannot be read.
    virtual std::string locationUrl() const = 0;
    virtual WindowHandle handle() const = 0;
    // Navigate2: false when the window refuses.
    virtual bool navigate(const std::string& url, int32_t flags,
                          const std::string& targetFrame) = 0;
};

class ShellWindows {
public:
    virtual ~ShellWindows() = default;

    virtual int32_t count() = 0;
    // Window index of the collection; null when the index holds none.
    virtual std::shared_ptr<ShellWindow> item(int32_t index) = 0;
    // PostMessage: false when no window has that handle.
    virtual bool postMessage(WindowHandle window, uint32_t message, uintptr_t wParam,
                             intptr_t lParam) = 0;
};

}  // namespace machine
