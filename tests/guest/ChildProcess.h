#pragma once
// A program the guest runner starts (QEMU, a virtual Datakite, a preparation script), always
// bounded: it runs under timeout(1) with a hard limit, dies with the test process (parent-death
// signal), and is killed when the object goes.
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace zdguest {

class ChildProcess {
public:
    // Starts args[0] (a path) with standard output and error into `log` (appended).
    ChildProcess(const std::vector<std::string>& args, const std::filesystem::path& log,
                 std::chrono::seconds limit);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return pid_ > 0; }
    int pid() const { return pid_; }
    // Sends a signal to the program itself (not to the timeout wrapper).
    bool signal(int number);
    // Waits for the end; the exit status, none when it did not end in time.
    std::optional<int> wait(std::chrono::milliseconds timeout);
    // Ends it: SIGTERM, then SIGKILL after `grace`. The exit status when it ended by itself.
    std::optional<int> stop(std::chrono::milliseconds grace);

private:
    int pid_ = -1;        // the timeout wrapper
    std::optional<int> status_;
};

// Runs a program to its end (at most `limit`); its exit status (-1: killed or not started) and
// its output.
struct RunResult {
    int status = -1;
    std::string output;
};
RunResult runToEnd(const std::vector<std::string>& args, std::chrono::seconds limit);

}  // namespace zdguest
