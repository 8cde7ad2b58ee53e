#include "os/DebugOutput.h"

#include <unistd.h>

#include <cerrno>

namespace os {
namespace {

// The hook runs under this lock, so that once a hook is replaced no thread is still inside the
// old one (a capture may be destroyed right after). Recursive, so a hook may write again.
struct OutputState {
    std::recursive_mutex mutex;
    DebugOutputHook hook;
};

OutputState& outputState() {
    static OutputState* s = new OutputState;  // never destroyed: written to during exit
    return *s;
}

void writeStandardError(std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::write(STDERR_FILENO, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        text.remove_prefix(static_cast<size_t>(n));
    }
}

}  // namespace

void debugOutput(std::string_view text) {
    OutputState& s = outputState();
    std::lock_guard lock(s.mutex);
    if (s.hook) {
        s.hook(text);
    } else {
        writeStandardError(text);
    }
}

DebugOutputHook setDebugOutputHook(DebugOutputHook hook) {
    OutputState& s = outputState();
    std::lock_guard lock(s.mutex);
    DebugOutputHook previous = std::move(s.hook);
    s.hook = std::move(hook);
    return previous;
}

DebugOutputCapture::DebugOutputCapture() {
    previous_ = setDebugOutputHook([this](std::string_view text) {
        std::lock_guard lock(mutex_);
        text_.append(text);
    });
}

DebugOutputCapture::~DebugOutputCapture() { setDebugOutputHook(std::move(previous_)); }

std::string DebugOutputCapture::text() const {
    std::lock_guard lock(mutex_);
    return text_;
}

std::vector<std::string> DebugOutputCapture::lines() const {
    const std::string all = text();
    std::vector<std::string> out;
    size_t start = 0;
    while (start < all.size()) {
        const size_t end = all.find('\n', start);
        if (end == std::string::npos) {
            out.push_back(all.substr(start));
            break;
        }
        out.push_back(all.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

void DebugOutputCapture::clear() {
    std::lock_guard lock(mutex_);
    text_.clear();
}

}  // namespace os
