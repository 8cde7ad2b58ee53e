/*
 * A listening process binds an abstract-namespace Unix socket derived from the channel name and
 * serves it on its own thread, which polls the listening socket together with an eventfd. A sender
 * connects, checks that the peer runs as the same user, writes a 4-byte message number and waits
 * for a one-byte acknowledgement. The server sends that acknowledgement only after the handler has
 * returned. Destruction writes to the eventfd so the thread leaves its poll loop; the destructor
 * then joins the thread and closes both descriptors. The sender's timeout is converted to real
 * time through the scaled clock.
 */
#include "os/InstanceChannel.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <thread>

#include "os/Clock.h"
#include "os/ObjectName.h"

namespace os {
namespace {

// A sender that connects and then says nothing must not hold up the channel for long.
constexpr int kReceiveLimitMs = 2000;
constexpr char kAck = 'A';

// The channel is an abstract-namespace socket: it belongs to the living process that bound it
// and disappears with it, so a crashed first copy never blocks the next one.
socklen_t socketAddress(const std::string& name, sockaddr_un& addr) {
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    // The length passed leaves room for the leading zero byte that marks the address as abstract.
    const std::string id = systemObjectName("zd.instance.", name, sizeof(addr.sun_path) - 1);
    std::memcpy(addr.sun_path + 1, id.data(), id.size());  // sun_path[0] = 0: abstract
    // Only the bytes in use are counted: in an abstract address, trailing zero bytes would become
    // part of the name, so passing sizeof addr would name a different socket.
    return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + id.size());
}

bool sameUser(int fd) {
    ucred cred {};
    socklen_t len = sizeof cred;
    // SO_PEERCRED reports the peer's credentials as of connect time; both the listener and the
    // sender run this check.
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == ::getuid();
}

// Waits for fd to become readable; limitMs < 0 means no limit.
bool waitReadable(int fd, int limitMs) {
    pollfd p{fd, POLLIN, 0};
    for (;;) {
        const int rc = ::poll(&p, 1, limitMs);
        if (rc > 0) return true;
        // A return of 0 is the timeout. After an EINTR the full limit starts over, so the total
        // wait can exceed limitMs.
        if (rc == 0 || errno != EINTR) return false;
    }
}

bool readExactly(int fd, void* data, size_t size, int limitMs) {
    auto* out = static_cast<char*>(data);
    while (size > 0) {
        if (!waitReadable(fd, limitMs)) return false;
        const ssize_t n = ::recv(fd, out, size, 0);
        // A return of 0 means the peer closed the connection before all bytes arrived.
        if (n == 0 || (n < 0 && errno != EINTR)) return false;
        if (n > 0) {
            out += n;
            size -= static_cast<size_t>(n);
        }
    }
    return true;
}

bool sendAll(int fd, const void* data, size_t size) {
    const auto* in = static_cast<const char*>(data);
    while (size > 0) {
        // MSG_NOSIGNAL makes a peer that has gone away produce an error return here instead of
        // raising SIGPIPE.
        const ssize_t n = ::send(fd, in, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        in += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

class SocketChannel final : public InstanceChannel {
public:
    SocketChannel(int listenFd, int wakeFd, Handler handler)
        : listenFd_(listenFd), wakeFd_(wakeFd), handler_(std::move(handler)),
          thread_([this] { run(); }) {}
    ~SocketChannel() override {
        const uint64_t one = 1;
        // Writing 8 bytes makes the eventfd readable, which run() takes as the order to stop.
        [[maybe_unused]] const ssize_t n = ::write(wakeFd_, &one, sizeof one);
        thread_.join();
        ::close(listenFd_);
        ::close(wakeFd_);
    }

private:
    void run() {
        pollfd fds[2] = {{listenFd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
        for (;;) {
            if (::poll(fds, 2, -1) < 0 && errno != EINTR) return;
            // The wake descriptor is checked before the listener, so shutdown wins even while
            // connections are pending.
            if (fds[1].revents != 0) return;
            if (fds[0].revents != 0) serveOne();
        }
    }

    void serveOne() {
        // Connections are served one at a time on this thread; later callers wait in the listen
        // backlog of 8.
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) return;
        uint32_t message = 0;
        // The message travels as a raw uint32_t in host byte order, which both ends share. A
        // silent sender can hold the thread for at most kReceiveLimitMs.
        if (sameUser(fd) && readExactly(fd, &message, sizeof message, kReceiveLimitMs)) {
            try {
                handler_(message);
            } catch (...) {
                // The handler belongs to the program; the channel keeps serving.
            }
            // The acknowledgement is sent even if the handler threw.
            sendAll(fd, &kAck, 1);
        }
        ::close(fd);
    }

    int listenFd_;
    int wakeFd_;
    Handler handler_;
    std::thread thread_;  // last: started once the rest is in place
};

}  // namespace

std::unique_ptr<InstanceChannel> InstanceChannel::listen(const std::string& name, Handler handler) {
    sockaddr_un addr;
    const socklen_t len = socketAddress(name, addr);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return nullptr;
    // bind fails when another live process already holds the name, and the caller then gets null.
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&addr), len) != 0 || ::listen(fd, 8) != 0) {
        ::close(fd);
        return nullptr;
    }
    const int wake = ::eventfd(0, EFD_CLOEXEC);
    if (wake < 0) {
        ::close(fd);
        return nullptr;
    }
    try {
        return std::make_unique<SocketChannel>(fd, wake, std::move(handler));
    } catch (...) {  // no thread could be started
        ::close(fd);
        ::close(wake);
        return nullptr;
    }
}

bool sendToInstance(const std::string& name, uint32_t message, uint32_t timeoutMs) {
    sockaddr_un addr;
    const socklen_t len = socketAddress(name, addr);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), len) == 0 && sameUser(fd) &&
              sendAll(fd, &message, sizeof message);
    if (ok) {
        // -1 tells poll to wait without limit.
        int limitMs = -1;
        if (timeoutMs != kInfinite) {
            const auto real = std::chrono::duration_cast<std::chrono::milliseconds>(realDuration(timeoutMs));
            // Adding 1 keeps a short scaled timeout from truncating to 0, which would make poll
            // return at once. For example, 50 ms at scale 0.01 is 0.5 ms of real time;
            // duration_cast gives 0, and the limit becomes 1.
            limitMs = static_cast<int>(std::min<int64_t>(real.count() + 1, INT32_MAX));
        }
        char ack = 0;
        ok = readExactly(fd, &ack, 1, limitMs) && ack == kAck;
    }
    ::close(fd);
    return ok;
}

}  // namespace os
