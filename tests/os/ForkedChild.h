#pragma once
// A child process for tests of cross-process behaviour: the body runs in a forked copy of the
// test program and its return value becomes the exit code. Parent and child talk over a socket
// pair, one character at a time, so that each side can wait for the other's step.
#include <sys/socket.h>
#include <sys/wait.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <functional>

// The tests that fork are left out of the ThreadSanitizer run (scripts/test.sh says why).
namespace zdtest {

class ForkedChild {
public:
    explicit ForkedChild(const std::function<int(ForkedChild&)>& body) {
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds_) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            isChild_ = true;
            ::close(fds_[0]);
            int code = 125;
            try {
                code = body(*this);
            } catch (...) {
            }
            ::_exit(code);  // no destructors or exit handlers of the parent's state
        }
        ::close(fds_[1]);
    }
    ~ForkedChild() {
        if (pid_ > 0 && !reaped_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        ::close(fds_[0]);
    }
    ForkedChild(const ForkedChild&) = delete;
    ForkedChild& operator=(const ForkedChild&) = delete;

    bool started() const { return pid_ > 0; }

    // Either side: sends one character to the other.
    bool send(char c) { return ::write(fd(), &c, 1) == 1; }
    // Either side: the next character from the other, or 0 after realLimitMs of real time.
    char receive(int realLimitMs = 20000) {
        pollfd p{fd(), POLLIN, 0};
        char c = 0;
        if (::poll(&p, 1, realLimitMs) == 1 && ::read(fd(), &c, 1) == 1) return c;
        return 0;
    }
    // Parent: whether a character is already waiting, without waiting for one.
    bool pending() {
        pollfd p{fd(), POLLIN, 0};
        return ::poll(&p, 1, 0) == 1;
    }
    // Parent: waits for the child's end; its exit code, or 128 + signal.
    int wait() {
        int status = 0;
        if (pid_ <= 0 || ::waitpid(pid_, &status, 0) != pid_) return -1;
        reaped_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

private:
    int fd() const { return isChild_ ? fds_[1] : fds_[0]; }

    int fds_[2] = {-1, -1};
    pid_t pid_ = -1;
    bool isChild_ = false;
    bool reaped_ = false;
};

}  // namespace zdtest
