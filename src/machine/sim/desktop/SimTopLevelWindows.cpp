/*
 * Keeps the list of other programs' windows and delivers posted messages to them. The list's mutex
 * guards the windows and the handle counter. Each window has its own mutex for its message log, so
 * delivery does not hold the list's lock. Windows are shared pointers, so a test's pointer to one
 * stays valid after removeWindow.
 */
#include "machine/sim/desktop/SimTopLevelWindows.h"

#include <algorithm>
#include <cctype>

#include "os/Clock.h"

namespace machine::sim {

namespace {

// Sizes are compared first. Each character is folded through unsigned char, so bytes above 127
// never reach tolower as negative values.
bool sameText(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

SimTopLevelWindow::SimTopLevelWindow(WindowHandle handle, std::string className,
                                     std::string title)
    : handle_(handle), className_(std::move(className)), title_(std::move(title)) {}

std::vector<SimTopLevelWindow::Message> SimTopLevelWindow::messages() const {
    std::lock_guard lock(mutex_);
    return messages_;
}

void SimTopLevelWindow::receive(const Message& m) {
    std::lock_guard lock(mutex_);
    messages_.push_back(m);
}

std::shared_ptr<SimTopLevelWindow> SimTopLevelWindows::addWindow(const std::string& title,
                                                                 const std::string& className) {
    std::lock_guard lock(mutex_);
    auto window = std::make_shared<SimTopLevelWindow>(nextHandle_, className, title);
    // Handles run 0x20020, 0x20030 and so on, and none is handed out twice, even after its window
    // is removed.
    nextHandle_ += 0x10;
    windows_.push_back(window);
    return window;
}

bool SimTopLevelWindows::removeWindow(WindowHandle handle) {
    std::lock_guard lock(mutex_);
    const auto it = std::find_if(windows_.begin(), windows_.end(),
                                 [&](const auto& w) { return w->handle() == handle; });
    if (it == windows_.end()) return false;
    windows_.erase(it);
    return true;
}

WindowHandle SimTopLevelWindows::findWindow(const std::string& className,
                                            const std::string& title) {
    std::lock_guard lock(mutex_);
    for (const auto& w : windows_) {
        // An empty class name matches any class, but the title always has to match; the earliest
        // added window wins.
        if (sameText(w->title(), title) && (className.empty() || sameText(w->className(), className)))
            return w->handle();
    }
    return 0;
}

bool SimTopLevelWindows::postMessage(WindowHandle window, uint32_t message, uintptr_t wParam,
                                     intptr_t lParam) {
    std::shared_ptr<SimTopLevelWindow> target;
    {
        std::lock_guard lock(mutex_);
        for (const auto& w : windows_)
            if (w->handle() == window) target = w;
    }
    if (!target) return false;
    // Recorded outside the list's lock and stamped with the tick at posting; the shared pointer
    // keeps the window alive if it is removed meanwhile.
    target->receive({message, wParam, lParam, os::tickCount64()});
    return true;
}

}  // namespace machine::sim
