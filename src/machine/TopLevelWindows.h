#pragma once
// Other programs' top-level windows, as FindWindowA and PostMessageA reach them: found by title
// (and class), told things by posted messages.
#include <cstdint>
#include <string>

#include "machine/ShellWindows.h"

namespace machine {

constexpr uint32_t kWmCommand = 0x0111;

class TopLevelWindows {
public:
    virtual ~TopLevelWindows() = default;

    // FindWindowA: the first top-level window with this title, of any class when className is
    // empty; 0 when there is none.
    virtual WindowHandle findWindow(const std::string& className, const std::string& title) = 0;
    // PostMessageA: false when no window has that handle.
    virtual bool postMessage(WindowHandle window, uint32_t message, uintptr_t wParam,
                             intptr_t lParam) = 0;
};

}  // namespace machine
