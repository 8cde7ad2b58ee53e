#pragma once
// The simulated shell's window collection: Explorer-like windows with a location, and windows
// without the web-browser interface. Every window records what it is sent, so that tests can see
// which window was navigated and which was told to close.
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "machine/ShellWindows.h"

namespace machine::sim {

class SimShellWindows;

class SimExplorerWindow : public ShellWindow {
public:
    struct Navigation {
        std::string url;
        int32_t flags;
        std::string targetFrame;
        bool operator==(const Navigation&) const = default;
    };
    struct Message {
        uint32_t message;
        uintptr_t wParam;
        intptr_t lParam;
        bool operator==(const Message&) const = default;
    };

    SimExplorerWindow(WindowHandle handle, std::string location, bool browser);

    bool isWebBrowser() const override { return browser_; }
    std::string locationUrl() const override;
    WindowHandle handle() const override { return handle_; }
    bool navigate(const std::string& url, int32_t flags, const std::string& targetFrame) override;

    std::vector<Navigation> navigations() const;
    std::vector<Message> messages() const;
    // True once a close message or a system-command Close arrived.
    bool closed() const;

private:
    friend class SimShellWindows;
    void receive(const Message& m);

    const WindowHandle handle_;
    const bool browser_;
    mutable std::mutex mutex_;
    std::string location_;
    std::vector<Navigation> navigations_;
    std::vector<Message> messages_;
};

class SimShellWindows : public ShellWindows {
public:
    // An Explorer window showing location (a URL such as "file:///E:/").
    std::shared_ptr<SimExplorerWindow> addExplorerWindow(const std::string& location);
    // A shell window without the web-browser interface.
    std::shared_ptr<SimExplorerWindow> addOtherWindow();

    // Closed windows leave the collection when it is next counted, as the shell lets a window
    // go only after it handled its close message.
    int32_t count() override;
    std::shared_ptr<ShellWindow> item(int32_t index) override;
    bool postMessage(WindowHandle window, uint32_t message, uintptr_t wParam,
                     intptr_t lParam) override;

private:
    std::shared_ptr<SimExplorerWindow> add(const std::string& location, bool browser);

    std::mutex mutex_;
    std::vector<std::shared_ptr<SimExplorerWindow>> windows_;
    WindowHandle nextHandle_ = 0x10010;
};

}  // namespace machine::sim
