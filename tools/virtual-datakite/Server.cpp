/*
 * Runs one session of the simulated key. It validates the options, builds the SimKey over its
 * image file, opens the command log and wraps the key in a VirtualDatakite. Signals are blocked
 * and delivered through a signalfd, so they are read in the poll loop between packets. Only one
 * emulator connection is accepted. serve() then alternates flushing the RedirLink, polling the
 * connection and the signal descriptor, and feeding readable data to the link. The socket file is
 * removed before the run ends.
 */
#include "Server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "CommandLogFile.h"
#include "ProgramVersion.h"
#include "RedirLink.h"
#include "ServeOptions.h"
#include "VirtualDatakite.h"
#include "machine/sim/key/ImageFileStorage.h"
#include "machine/sim/key/SimKey.h"

namespace vdk {

namespace {

using machine::sim::SimKey;
// The SCSI opcode that the write counter behind --vanish-at-write looks for in each command's
// first byte.
constexpr uint8_t kWrite10 = 0x2A;

// A file descriptor closed when it goes.
class Fd {
public:
    // -1 means that nothing is owned; the destructor closes only non-negative descriptors, so a
    // failed call's result can be wrapped directly.
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

std::string systemError(const std::string& what) { return what + ": " + std::strerror(errno); }

// The sector count is resolved first because both the key settings and the image storage are sized
// from it. Any failing step leaves its message in error and returns null.
std::shared_ptr<SimKey> makeKey(const ServeOptions& o, std::string& error) {
    uint32_t sectors = 0;
    machine::sim::KeySettings settings;
    error = dkformat::ResolveSectors(o, o.image, sectors);
    if (error.empty()) error = dkformat::KeySettingsFor(o, sectors, settings);
    if (!error.empty()) return nullptr;
    // Set after KeySettingsFor, so --not-ready-ms overrides whatever that function filled in.
    settings.notReadyMsAfterFormatDone = o.notReadyMs;
    std::shared_ptr<machine::KeyStorage> storage =
        machine::sim::ImageFileStorage::open(o.image, sectors, error);
    if (!storage) return nullptr;
    auto key = std::make_shared<SimKey>(settings, storage);
    // One call is made per --fail-write-at occurrence, in the order given.
    for (const uint32_t lba : o.failWritesAt) key->failWritesAt(lba);
    return key;
}

// Listens on path, removing a stale socket first (a leftover one stalls the emulator).
int listenOn(const std::filesystem::path& path, std::string& error) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path has to fit together with its terminating NUL, so a path exactly as long as sun_path
    // is refused.
    if (path.native().size() >= sizeof address.sun_path) {
        error = "socket path too long: " + path.native();
        return -1;
    }
    // The length check above keeps this copy inside sun_path. Unlinking the old socket first lets
    // bind succeed where a stale socket would make it fail.
    std::strcpy(address.sun_path, path.c_str());
    ::unlink(path.c_str());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Short-circuit order: bind is tried only on a valid descriptor and listen only after a
    // successful bind. The backlog of 1 matches serving one emulator.
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd, 1) != 0) {
        error = systemError("socket " + path.native());
        if (fd >= 0) ::close(fd);
        return -1;
    }
    return fd;
}

// The signals arrive as reads on a descriptor, never in the middle of a packet.
int signalDescriptor() {
    sigset_t set;
    sigemptyset(&set);
    for (const int s : {SIGUSR1, SIGUSR2, SIGTERM, SIGINT}) sigaddset(&set, s);
    ::sigprocmask(SIG_BLOCK, &set, nullptr);
    ::signal(SIGPIPE, SIG_IGN);
    // The signals are blocked before the signalfd is created, so they are queued for it instead of
    // taking their default action. SIGPIPE is ignored so that writing to a closed socket fails
    // with an error instead of killing the program.
    return ::signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
}

// The next signal, 0 when none is waiting.
int takeSignal(int fd) {
    signalfd_siginfo info{};
    // The descriptor is non-blocking, so when nothing is pending the read fails and a short or
    // failed read yields 0.
    if (::read(fd, &info, sizeof info) != sizeof info) return 0;
    return static_cast<int>(info.ssi_signo);
}

// Waits for the emulator to connect; -1 when a signal ends the wait (stop set) or on failure.
int acceptGuest(int listener, int signals, bool& stop) {
    for (;;) {
        pollfd fds[2] = {{listener, POLLIN, 0}, {signals, POLLIN, 0}};
        // EINTR falls through to the revents checks and then loops.
        if (::poll(fds, 2, -1) < 0 && errno != EINTR) return -1;
        if (fds[1].revents != 0) {
            const int s = takeSignal(signals);
            // SIGUSR1 and SIGUSR2 that arrive before a connection are consumed and ignored, since
            // there is no link yet to unplug or plug.
            if (s == SIGTERM || s == SIGINT) {
                stop = true;
                return -1;
            }
        }
        if (fds[0].revents != 0) return ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK |
                                                  SOCK_CLOEXEC);
    }
}

// Serves the connected emulator until it goes away or a signal ends the run.
bool serve(int connection, int signals, RedirLink& link) {
    for (;;) {
        // Queued replies are written before every wait. A failed flush means the peer has gone,
        // which counts as a normal end (true).
        if (!link.flush()) return true;
        // POLLOUT is requested only while the link has queued data; otherwise poll would wake up
        // continuously on a writable socket.
        pollfd fds[2] = {{connection, static_cast<short>(POLLIN | (link.wantsWrite() ? POLLOUT : 0)),
                          0},
                         {signals, POLLIN, 0}};
        // Only a poll failure returns false. Every other way out of this loop returns true.
        if (::poll(fds, 2, -1) < 0 && errno != EINTR) return false;
        if (fds[1].revents != 0) {
            switch (takeSignal(signals)) {
                case SIGUSR1: link.unplug(); break;
                case SIGUSR2: link.plug(); break;
                case SIGTERM:
                case SIGINT:
                    // The guest sees the key leave the bus before the program ends. The flush's
                    // result is ignored because the run ends either way.
                    link.unplug();
                    link.flush();
                    return true;
                default: break;
            }
        }
        // Hang-up and error also go to onReadable, which reports the peer as gone by returning
        // false.
        if ((fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0 && !link.onReadable()) {
            return true;
        }
    }
}

}  // namespace

int RunServer(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    const ParsedServeOptions parsed = ParseServeOptions(args);
    if (!parsed.ok) {
        err << "virtual-datakite: " << parsed.error << "\nTry 'virtual-datakite --help'.\n";
        // help and version are handled before the key is made, so they need no image and no
        // socket.
        return kExitBadInput;
    }
    const ServeOptions& o = parsed.options;
    if (o.help) {
        out << ServeUsageText();
        return kExitDone;
    }
    if (o.version) {
        out << zdversion::VersionText("virtual-datakite");
        return kExitDone;
    }
    std::string error;
    const std::shared_ptr<SimKey> key = makeKey(o, error);
    CommandLogFile log(o.commandLog.native());
    // The log is checked only when the key was made, so an error from makeKey is the one reported.
    if (key && !log.ok()) error = "command log " + dkformat::Quoted(o.commandLog.native()) +
                                  ": cannot be written";
    if (!error.empty()) {
        err << "virtual-datakite: " << error << "\n";
        return kExitBadInput;
    }
    VirtualDatakite device(key);
    uint32_t writes = 0;
    // The watch sees the first byte of each command. writes counts WRITE(10)s from 1, so
    // --vanish-at-write 3 fires on the third one and the default of 0 is not met by the first
    // write. writes lives on this frame, which outlasts serve().
    device.storage().setCommandWatch([&](std::span<const uint8_t> cdb) {
        if (cdb[0] == kWrite10 && ++writes == o.vanishAtWrite) key->goAwayDuring(1);
    });

    const Fd signals(signalDescriptor());
    const Fd listener(listenOn(o.socket, error));
    // When the signal descriptor fails, error is still empty, so the message is built from errno
    // under "signals".
    if (listener.get() < 0 || signals.get() < 0) {
        err << "virtual-datakite: " << (error.empty() ? systemError("signals") : error) << "\n";
        return kExitSocketFailed;
    }
    bool stopped = false;
    const Fd connection(acceptGuest(listener.get(), signals.get(), stopped));
    // If no connection arrives, the run is fine only when a signal stopped the wait. A failed
    // accept leaves ok false, which leads to exit status 1.
    bool ok = stopped;
    if (connection.get() >= 0) {
        RedirLink link(connection.get(), device, log);
        ok = serve(connection.get(), signals.get(), link);
    }
    ::unlink(o.socket.c_str());
    // The socket file has already been removed on this path, whatever the outcome.
    if (!ok) {
        err << "virtual-datakite: " << systemError("connection") << "\n";
        return kExitSocketFailed;
    }
    return kExitDone;
}

}  // namespace vdk
