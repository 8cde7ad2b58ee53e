#pragma once
// Other programs' windows on the simulated desktop. A test puts a window there (a companion
// program's "Bundlor Dialog", say) and later reads what it was sent and when: every posted
// message is recorded with the os clock's tick.
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "machine/TopLevelWindows.h"

namespace machine::sim {

class SimTopLevelWindow {
public:
    struct Message {
        uint32_t message;
        uintptr_t wParam;
        intptr_t lParam;
        uint64_t tick;  // os::tickCount64() on arrival
    };

    SimTopLevelWindow(WindowHandle handle, std::string className, std::string title);

    WindowHandle handle() const { return handle_; }
    const std::string& className() const { return className_; }
    const std::string& title() const { return title_; }
    std::vector<Message> messages() const;

private:
    friend class SimTopLevelWindows;
    void receive(const Message& m);

    const WindowHandle handle_;
    const std::string className_;
    const std::string title_;
    mutable std::mutex mutex_;
    std::vector<Message> messages_;
};

class SimTopLevelWindows : public TopLevelWindows {
public:
    std::shared_ptr<SimTopLevelWindow> addWindow(const std::string& title,
                                                 const std::string& className = "#32770");
    // The window goes away (its program closed it); false when it was not there.
    bool removeWindow(WindowHandle handle);

    // TopLevelWindows. Titles and classes match without regard to case, as the system's do.
    WindowHandle findWindow(const std::string& className, const std::string& title) override;
    bool postMessage(WindowHandle window, uint32_t message, uintptr_t wParam,
                     intptr_t lParam) override;

private:
    std::mutex mutex_;
    std::vector<std::shared_ptr<SimTopLevelWindow>> windows_;
    WindowHandle nextHandle_ = 0x20020;
};

}  // namespace machine::sim
