#pragma once
// The debugger output channel. Text goes to standard error unless a hook is set; tests capture it.
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace os {

// Writes text as it is (no line end added).
void debugOutput(std::string_view text);

using DebugOutputHook = std::function<void(std::string_view)>;
// Replaces the destination; an empty hook restores standard error. Returns the previous hook.
DebugOutputHook setDebugOutputHook(DebugOutputHook hook);

// Collects everything written to the debug output while it exists (thread-safe). Captures nest:
// the inner one takes the output until it is destroyed (destroy them in reverse order).
class DebugOutputCapture {
public:
    DebugOutputCapture();
    ~DebugOutputCapture();
    DebugOutputCapture(const DebugOutputCapture&) = delete;
    DebugOutputCapture& operator=(const DebugOutputCapture&) = delete;

    std::string text() const;
    // The captured text split at "\n" (the line ends removed; a trailing partial line included).
    std::vector<std::string> lines() const;
    void clear();

private:
    mutable std::mutex mutex_;
    std::string text_;
    DebugOutputHook previous_;
};

}  // namespace os
