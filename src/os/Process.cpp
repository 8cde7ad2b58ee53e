/*
 * Reports facts about the running process: its id, the calling thread's kernel id, the program
 * file's path, and whether standard input is a terminal.
 */
#include "os/Process.h"

#include <unistd.h>

#include <climits>
#include <vector>

namespace os {

uint32_t processId() { return static_cast<uint32_t>(::getpid()); }

uint32_t threadId() { return static_cast<uint32_t>(::gettid()); }

std::string programPath() {
    std::vector<char> buffer(PATH_MAX);
    for (;;) {
        const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0) return {};
        // readlink adds no terminator and truncates silently, so only a result shorter than the
        // buffer is known to be whole.
        if (static_cast<size_t>(n) < buffer.size()) return std::string(buffer.data(), n);
        buffer.resize(buffer.size() * 2);  // the path may be longer than PATH_MAX
    }
}

bool standardInputIsTerminal() { return ::isatty(STDIN_FILENO) == 1; }

}  // namespace os
