/*
 * Chooses one event source at construction: the udev daemon's monitor, filtered to the three
 * subsystems, or else a raw kernel uevent socket. A worker thread polls that source together with
 * an eventfd and passes events of the watched subsystems to onEvent_, so the callback runs on the
 * worker thread. The destructor signals the eventfd and joins the thread before it releases the
 * source.
 */
#include "machine/linux/HotplugMonitor.h"

#include <libudev.h>
#include <linux/netlink.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "machine/linux/KernelUevent.h"

namespace machine::linuxhost {

namespace {

bool watched(const std::string& subsystem) {
    // The kernel socket carries every subsystem, so readKernel filters with this; for the udev
    // monitor it is a second check after the monitor's own filter.
    return subsystem == "block" || subsystem == "hidraw" || subsystem == "scsi_generic";
}

int openKernelSocket() {
    const int fd = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_KOBJECT_UEVENT);
    if (fd < 0) return -1;
    sockaddr_nl address{};
    address.nl_family = AF_NETLINK;
    address.nl_groups = 1;  // the kernel's own broadcasts
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

bool udevDaemonRuns() {
    std::error_code ec;
    return std::filesystem::exists("/run/udev/control", ec);
}

HotplugMonitor::HotplugMonitor(
    std::function<void(const std::string&, const std::string&)> onEvent)
    : onEvent_(std::move(onEvent)) {
    if (udevDaemonRuns()) {
        udev* u = udev_new();
        udev_monitor* m = u == nullptr ? nullptr : udev_monitor_new_from_netlink(u, "udev");
        if (m != nullptr) {
            for (const char* subsystem : {"block", "hidraw", "scsi_generic"})
                udev_monitor_filter_add_match_subsystem_devtype(m, subsystem, nullptr);
            // If receiving can't be enabled, the monitor is released, and the context just after,
            // leaving the kernel socket to serve.
            if (udev_monitor_enable_receiving(m) == 0) {
                udev_ = u;
                daemon_ = m;
                source_ = udev_monitor_get_fd(m);
            } else {
                udev_monitor_unref(m);
            }
        }
        // udev_ is kept only alongside a monitor, so the destructor always unrefs the two
        // together.
        if (daemon_ == nullptr && u != nullptr) udev_unref(u);
    }
    if (source_ < 0) source_ = openKernelSocket();
    // With no source there is no eventfd or thread, and watching() reports false.
    if (source_ < 0) return;
    wake_ = ::eventfd(0, EFD_CLOEXEC);
    // The thread starts only with an eventfd, since nothing else could stop it.
    if (wake_ >= 0) thread_ = std::thread([this] { run(); });
}

HotplugMonitor::~HotplugMonitor() {
    if (thread_.joinable()) {
        const uint64_t one = 1;
        // The written count makes the eventfd readable, waking run's poll so the join can return.
        [[maybe_unused]] const ssize_t n = ::write(wake_, &one, sizeof one);
        thread_.join();
    }
    if (wake_ >= 0) ::close(wake_);
    // A udev source's descriptor belongs to the monitor and goes with its unref; only a raw socket
    // is closed here.
    if (daemon_ != nullptr) {
        udev_monitor_unref(static_cast<udev_monitor*>(daemon_));
        udev_unref(static_cast<udev*>(udev_));
    } else if (source_ >= 0) {
        ::close(source_);
    }
}

void HotplugMonitor::run() {
    for (;;) {
        pollfd fds[2] = {{source_, POLLIN, 0}, {wake_, POLLIN, 0}};
        // Interrupted or failed polls are retried.
        if (::poll(fds, 2, -1) < 0) continue;
        // The wake descriptor is checked first, so a stop request wins over pending device events.
        if (fds[1].revents != 0) return;
        if ((fds[0].revents & POLLIN) == 0) continue;
        if (daemon_ != nullptr) readDaemon();
        else readKernel();
    }
}

void HotplugMonitor::readKernel() {
    // recv takes one datagram per wake-up; the buffer has room for 16384 bytes of it.
    std::vector<char> buffer(16384);
    const ssize_t n = ::recv(source_, buffer.data(), buffer.size(), 0);
    if (n <= 0) return;
    const auto event = parseKernelUevent({buffer.data(), static_cast<size_t>(n)});
    if (event && watched(event->subsystem)) onEvent_(event->subsystem, event->action);
}

void HotplugMonitor::readDaemon() {
    udev_device* d = udev_monitor_receive_device(static_cast<udev_monitor*>(daemon_));
    if (d == nullptr) return;
    const char* subsystem = udev_device_get_subsystem(d);
    const char* action = udev_device_get_action(d);
    // A null subsystem or action becomes empty, and the device is released before the callback so
    // the callback holds nothing of it.
    const std::string s = subsystem == nullptr ? "" : subsystem;
    const std::string a = action == nullptr ? "" : action;
    udev_device_unref(d);
    if (watched(s)) onEvent_(s, a);
}

}  // namespace machine::linuxhost
