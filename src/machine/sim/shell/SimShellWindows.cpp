/*
 * Each window keeps its location, navigations and received messages under its own mutex. The
 * collection holds shared pointers to the windows under a separate mutex and hands out handles
 * from a counter. postMessage routes a message to the window with the matching handle, and
 * closed() scans that window's messages. count() drops closed windows, so item indexes shift only
 * after a count.
 */
#include "machine/sim/shell/SimShellWindows.h"

#include <algorithm>

namespace machine::sim {

SimExplorerWindow::SimExplorerWindow(WindowHandle handle, std::string location, bool browser)
    : handle_(handle), browser_(browser), location_(std::move(location)) {}

std::string SimExplorerWindow::locationUrl() const {
    std::lock_guard lock(mutex_);
    return location_;
}

bool SimExplorerWindow::navigate(const std::string& url, int32_t flags,
                                 const std::string& targetFrame) {
    std::lock_guard lock(mutex_);
    navigations_.push_back({url, flags, targetFrame});
    // Each call is recorded and the location moves to url. It reports success whatever the flags
    // or target frame.
    location_ = url;
    return true;
}

std::vector<SimExplorerWindow::Navigation> SimExplorerWindow::navigations() const {
    std::lock_guard lock(mutex_);
    return navigations_;
}

std::vector<SimExplorerWindow::Message> SimExplorerWindow::messages() const {
    std::lock_guard lock(mutex_);
    return messages_;
}

bool SimExplorerWindow::closed() const {
    std::lock_guard lock(mutex_);
    return std::any_of(messages_.begin(), messages_.end(), [](const Message& m) {
        // Only WM_CLOSE, or WM_SYSCOMMAND with SC_CLOSE, closes a window; a system command with
        // any other wParam does not.
        return m.message == kWmClose || (m.message == kWmSysCommand && m.wParam == kScClose);
    });
}

void SimExplorerWindow::receive(const Message& m) {
    std::lock_guard lock(mutex_);
    messages_.push_back(m);
}

std::shared_ptr<SimExplorerWindow> SimShellWindows::add(const std::string& location,
                                                        bool browser) {
    std::lock_guard lock(mutex_);
    auto window = std::make_shared<SimExplorerWindow>(nextHandle_, location, browser);
    // Handles start at 0x10010 and step by 0x10, so the first two windows get 0x10010 and 0x10020.
    // A handle is never handed out twice, even after its window is removed.
    nextHandle_ += 0x10;
    windows_.push_back(window);
    return window;
}

std::shared_ptr<SimExplorerWindow> SimShellWindows::addExplorerWindow(const std::string& location) {
    return add(location, true);
}

std::shared_ptr<SimExplorerWindow> SimShellWindows::addOtherWindow() {
    return add("", false);
}

int32_t SimShellWindows::count() {
    std::lock_guard lock(mutex_);
    // Holds the collection lock and then each window's lock through closed(). postMessage takes
    // the two locks in that same order, the collection's first, then the window's through receive.
    std::erase_if(windows_, [](const auto& w) { return w->closed(); });
    return static_cast<int32_t>(windows_.size());
}

std::shared_ptr<ShellWindow> SimShellWindows::item(int32_t index) {
    std::lock_guard lock(mutex_);
    // A negative or too-large index yields null rather than throwing.
    if (index < 0 || static_cast<size_t>(index) >= windows_.size()) return nullptr;
    return windows_[static_cast<size_t>(index)];
}

bool SimShellWindows::postMessage(WindowHandle window, uint32_t message, uintptr_t wParam,
                                  intptr_t lParam) {
    std::lock_guard lock(mutex_);
    for (const auto& w : windows_) {
        if (w->handle() == window) {
            w->receive({message, wParam, lParam});
            return true;
        }
    }
    // No window with this handle, including one that count() already removed, means the post
    // fails.
    return false;
}

}  // namespace machine::sim
