/*
 * Starts a program under timeout(1) in a forked child, waits for it by polling waitpid, and ends
 * it with SIGTERM, then SIGKILL. Only the wrapper's pid is kept; signal finds the real program as
 * the wrapper's child through /proc. The first collected exit status is cached, because a reaped
 * pid cannot be waited for twice. runToEnd builds on these to capture one run's output in a
 * temporary file.
 */
#include "ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <thread>

namespace zdguest {

ChildProcess::ChildProcess(const std::vector<std::string>& args, const std::filesystem::path& log,
                           std::chrono::seconds limit) {
    // timeout(1) passes a SIGTERM it gets on to the program, and kills it after the limit.
    std::vector<std::string> all = {"/usr/bin/timeout", "-k", "5", std::to_string(limit.count())};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    // Opened before the fork so the child inherits it. Close-on-exec drops this copy at exec,
    // while the duplicates made onto standard output and error stay open.
    const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    const pid_t parent = ::getpid();
    pid_ = ::fork();
    if (pid_ == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // The parent may have died before the death signal was armed; the new parent then differs,
        // and the child quits.
        if (::getppid() != parent) ::_exit(127);
        // Our own process group, so that a terminal's signals reach only the test.
        ::setpgid(0, 0);
        const int null = ::open("/dev/null", O_RDONLY);
        ::dup2(null, STDIN_FILENO);
        if (out >= 0) {
            ::dup2(out, STDOUT_FILENO);
            ::dup2(out, STDERR_FILENO);
        }
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    // The parent needs no copy of the log descriptor.
    if (out >= 0) ::close(out);
}

ChildProcess::~ChildProcess() { stop(std::chrono::seconds(5)); }

bool ChildProcess::signal(int number) {
    if (pid_ <= 0 || status_) return false;
    // The program is the wrapper's only child: signal it through /proc.
    std::ifstream children("/proc/" + std::to_string(pid_) + "/task/" + std::to_string(pid_) +
                           "/children");
    int child = 0;
    if (!(children >> child) || child <= 0) return false;
    return ::kill(child, number) == 0;
}

std::optional<int> ChildProcess::wait(std::chrono::milliseconds timeout) {
    if (pid_ <= 0) return std::nullopt;
    if (status_) return status_;
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        int status = 0;
        const pid_t r = ::waitpid(pid_, &status, WNOHANG);
        if (r == pid_) {
            // A death by signal becomes 128 plus the signal's number, as shells report it: SIGKILL
            // (9) gives 137.
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return status_;
        }
        if (r < 0 && errno != EINTR) return std::nullopt;
        if (std::chrono::steady_clock::now() >= end) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

std::optional<int> ChildProcess::stop(std::chrono::milliseconds grace) {
    if (pid_ <= 0 || status_) return status_;
    ::kill(pid_, SIGTERM);
    if (auto s = wait(grace)) return s;
    ::kill(pid_, SIGKILL);
    signal(SIGKILL);
    wait(std::chrono::seconds(5));
    return std::nullopt;
}

RunResult runToEnd(const std::vector<std::string>& args, std::chrono::seconds limit) {
    char name[] = "/tmp/zd-guest-run.XXXXXX";
    const int fd = ::mkstemp(name);
    if (fd >= 0) ::close(fd);
    RunResult result;
    {
        ChildProcess p(args, name, limit);
        // Ten seconds past the limit leave room for timeout(1)'s five-second kill delay. The inner
        // scope ends the process before the log is read.
        result.status = p.wait(limit + std::chrono::seconds(10)).value_or(-1);
    }
    std::ifstream in(name);
    std::stringstream text;
    text << in.rdbuf();
    result.output = text.str();
    ::unlink(name);
    return result;
}

}  // namespace zdguest
