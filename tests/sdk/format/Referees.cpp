/*
 * RunCommand runs a shell command in a subshell and sends its stdout and stderr to a temporary
 * file. It then appends a marker line with the exit status, reads the file back, deletes it, and
 * splits the marker off the output. Quoted keeps each path a single shell word when the command
 * lines are built.
 */
#include "Referees.h"

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "os/Process.h"

namespace fmt_test {

std::string Quoted(const std::filesystem::path& path) {
    // The text is wrapped in single quotes, and each quote inside is written as '\'' (close,
    // escaped quote, reopen). For example, a'b becomes 'a'\''b'.
    std::string out = "'";
    for (const char c : path.string()) {
        if (c == '\'') {
            out += "'\\''";
        } else {
            out += c;
        }
    }
    return out + "'";
}

CommandResult RunCommand(const std::string& commandLine) {
    // The process id plus a counter that rises on each call give every capture file its own name,
    // even across concurrent callers in one process.
    static std::atomic<int> counter{0};
    const auto capture = std::filesystem::temp_directory_path() /
                         ("zd-format-out-" + std::to_string(os::processId()) + "-" +
                          std::to_string(counter++));
    // The exit code is printed last so that it needs no decoding of the wait status.
    const std::string line = "( " + commandLine + " ) > " + Quoted(capture) +
                             " 2>&1; echo \"ZD-EXIT=$?\" >> " + Quoted(capture);
    CommandResult result;
    // If the shell itself reports failure, the default result is returned and nothing is read
    // back.
    if (std::system(line.c_str()) != 0) return result;
    std::ifstream in(capture);
    std::stringstream text;
    text << in.rdbuf();
    std::error_code ignored;
    std::filesystem::remove(capture, ignored);
    result.output = text.str();
    const size_t mark = result.output.rfind("ZD-EXIT=");
    if (mark == std::string::npos) return result;
    // The 8 characters of "ZD-EXIT=" are skipped to parse the code. Everything from the marker
    // onward is then cut, so the output holds only the command's text.
    result.exitCode = std::atoi(result.output.c_str() + mark + 8);
    result.output.erase(mark);
    return result;
}

}  // namespace fmt_test
