/*
 * Finds and runs host programs for tests. findHostTool resolves a name through PATH and then
 * through fixed system folders. runHostTool forks the program with one pipe feeding its standard
 * input and another collecting its standard output and error together; it writes all the input,
 * reads until end of file and then waits for the exit status. runShellCommand sends a line through
 * sh by the same route, and shellQuoted prepares text for such a line.
 */
#include "common/HostTool.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

namespace zdtest {
namespace {

bool isExecutable(const std::filesystem::path& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(p.c_str(), X_OK) == 0;
}

// Writes all of `data`; false when the reader went away.
bool writeAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

}  // namespace

std::string findHostTool(std::string_view name) {
    // A name holding a slash is taken as a path and checked as given, with no search.
    if (name.find('/') != std::string_view::npos) {
        return isExecutable(std::string(name)) ? std::string(name) : std::string();
    }
    std::vector<std::string> dirs;
    if (const char* path = std::getenv("PATH")) {
        std::string_view rest(path);
        // Empty entries, from "::" or a leading or trailing colon, are kept here and skipped
        // below.
        while (!rest.empty()) {
            const size_t colon = rest.find(':');
            dirs.emplace_back(rest.substr(0, colon));
            if (colon == std::string_view::npos) break;
            rest.remove_prefix(colon + 1);
        }
    }
    // The fixed folders come after PATH's entries, so a match in PATH wins.
    dirs.insert(dirs.end(), {"/usr/sbin", "/sbin", "/usr/bin", "/bin"});
    for (const std::string& dir : dirs) {
        if (dir.empty()) continue;
        const std::filesystem::path candidate = std::filesystem::path(dir) / name;
        if (isExecutable(candidate)) return candidate.string();
    }
    return {};
}

ToolResult runHostTool(const std::vector<std::string>& args, std::string_view input) {
    ToolResult result;
    if (args.empty()) return result;
    const std::string program = findHostTool(args[0]);
    if (program.empty()) {
        result.output = args[0] + ": not found on this machine";
        return result;
    }
    int in[2];
    int out[2];
    // O_CLOEXEC closes the original pipe ends in the started program; the dup2 copies in the child
    // carry no such flag, so they survive execv as its standard input, output and error.
    if (::pipe2(in, O_CLOEXEC) != 0) return result;
    if (::pipe2(out, O_CLOEXEC) != 0) {
        ::close(in[0]);
        ::close(in[1]);
        return result;
    }
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    // argv[0] becomes the resolved path rather than the name the caller gave.
    argv[0] = const_cast<char*>(program.c_str());
    argv.push_back(nullptr);

    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(in[0], STDIN_FILENO);
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(out[1], STDERR_FILENO);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    // The parent's copies of the child's pipe ends are already closed at this point, so a failed
    // fork still releases them. While the child runs, closing out[1] is what lets read see end of
    // file once the child ends.
    if (pid < 0) {
        ::close(in[1]);
        ::close(out[0]);
        return result;
    }
    // Our inputs are small (a partition script), far below a pipe's buffer, so writing all
    // of it before reading cannot block against the program's output.
    struct sigaction ignore {};
    struct sigaction previous {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, &previous);
    writeAll(in[1], input);
    ::sigaction(SIGPIPE, &previous, nullptr);
    ::close(in[1]);

    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(out[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        result.output.append(buffer, static_cast<size_t>(n));
    }
    ::close(out[0]);
    int status = 0;
    // waitpid is retried when a signal interrupts it; a child ended by a signal gives exitCode -1.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

ToolResult runShellCommand(const std::string& commandLine) {
    return runHostTool({"sh", "-c", commandLine});
}

std::string shellQuoted(const std::string& text) {
    std::string out = "'";
    // Each single quote becomes '\'' (close the quotes, an escaped quote, reopen); e.g. it's gives
    // 'it'\''s'.
    for (const char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

}  // namespace zdtest
