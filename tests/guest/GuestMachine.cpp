/*
 * Boots a QEMU guest for tests and runs shell scripts in it. start prepares a kernel and initramfs
 * with helper scripts and creates a temporary folder for disks, logs and sockets. It starts one
 * virtual key device per key before QEMU, then starts QEMU and waits for ZD-READY from the agent
 * on the second serial port. run exchanges one base64-encoded request and answer per script over
 * that socket, and a failed exchange marks the machine broken for good. shutdown and the
 * destructor end QEMU and the devices, then remove the folder.
 */
#include "GuestMachine.h"

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "Base64.h"

namespace zdguest {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

constexpr auto kPrepareLimit = std::chrono::seconds(900);  // a first download on a slow line
constexpr auto kBootTimeout = std::chrono::seconds(150);  // TCG on a busy two-core machine
constexpr uint64_t kBlankSystemDiskBytes = 32ull << 20;

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The last `count` lines of text (a final line break does not start a line).
std::string lastLines(const std::string& text, size_t count) {
    // For the text "a", "b", "c", each followed by a line break, and count 1: the final break is
    // skipped and the scan stops after the break before c. The result is c with its line break
    // kept.
    size_t start = text.size();
    if (start > 0 && text[start - 1] == '\n') --start;
    size_t lines = 0;
    while (start > 0) {
        if (text[start - 1] == '\n' && ++lines == count) break;
        --start;
    }
    return text.substr(start);
}

// Polls every 20 ms and gives up early once the owning process has ended, since the path will not
// appear then.
bool waitForPath(const fs::path& path, ChildProcess& owner, std::chrono::seconds timeout) {
    const auto end = Clock::now() + timeout;
    while (Clock::now() < end) {
        std::error_code ec;
        if (fs::exists(path, ec)) return true;
        if (owner.wait(0ms)) return false;
        std::this_thread::sleep_for(20ms);
    }
    return false;
}

}  // namespace

std::optional<fs::path> GuestMachine::preparedKernel(std::string& error) {
    const RunResult r = runToEnd({std::string(ZD_GUEST_SCRIPTS) + "/prepare-guest.sh"},
                                 kPrepareLimit);
    // The script's last output line names the folder holding vmlinux; lastLines keeps its line
    // break, so that is stripped here.
    std::string last = lastLines(r.output, 1);
    while (!last.empty() && (last.back() == '\n' || last.back() == '\r')) last.pop_back();
    if (r.status != 0 || last.empty() || !fs::exists(fs::path(last) / "vmlinux")) {
        error = "the guest's kernel could not be prepared (status " + std::to_string(r.status) +
                "):\n" + r.output;
        return std::nullopt;
    }
    return fs::path(last);
}

std::unique_ptr<GuestMachine> GuestMachine::boot(const GuestSpec& spec, std::string& error) {
    std::unique_ptr<GuestMachine> guest(new GuestMachine);
    error = guest->start(spec);
    if (!error.empty()) {
        // On failure the last 40 console lines are added, then the guest is destroyed, which stops
        // whatever was started.
        error += "\n--- guest console ---\n" + lastLines(guest->consoleLog(), 40);
        guest.reset();
    }
    return guest;
}

std::string GuestMachine::start(const GuestSpec& spec) {
    std::string error;
    const auto kernel = preparedKernel(error);
    if (!kernel) return error;
    char name[] = "/tmp/zd-guest.XXXXXX";
    if (::mkdtemp(name) == nullptr) return std::string("no temporary folder: ") + strerror(errno);
    // Set at once, so the destructor removes the folder even when a later step fails.
    folder_ = name;

    std::vector<std::string> make = {std::string(ZD_GUEST_SCRIPTS) + "/make-initramfs.sh",
                                     kernel->string(), (folder_ / "initrd.gz").string()};
    for (const fs::path& p : spec.programs) make.insert(make.end(), {"--program", p.string()});
    for (const auto& [host, guest] : spec.files)
        make.insert(make.end(), {"--file", host.string() + ":" + guest.string()});
    const RunResult made = runToEnd(make, std::chrono::seconds(300));
    if (made.status != 0) return "the initramfs could not be made:\n" + made.output;

    fs::path systemDisk = spec.systemDisk;
    // Without a given system disk, a blank 32 MiB raw file is made; resize_file fills it with
    // zeros.
    if (systemDisk.empty()) {
        systemDisk = folder_ / "system.img";
        std::ofstream(systemDisk).close();
        fs::resize_file(systemDisk, kBlankSystemDiskBytes);
    }

    // With 1 key and 2 sticks, the kernel line gets zd.disks=4 and zd.hidraw=1. The first -serial
    // writes the guest console (ttyS0) to console.log. The second joins the agent socket, which
    // QEMU serves without waiting for a client.
    std::vector<std::string> qemu = {
        "/usr/bin/qemu-system-x86_64", "-m", std::to_string(spec.memoryMiB), "-smp", "1",
        "-nodefaults", "-no-user-config", "-nic", "none", "-display", "none", "-no-reboot",
        "-kernel", (*kernel / "vmlinux").string(), "-initrd", (folder_ / "initrd.gz").string(),
        "-append", "console=ttyS0 quiet zd.disks=" +
                       std::to_string(spec.keys.size() + spec.sticks.size() + 1) +
                       " zd.hidraw=" + std::to_string(spec.keys.size()),
        "-serial", "file:" + (folder_ / "console.log").string(),
        "-chardev", "socket,id=agent,server=on,wait=off,path=" + (folder_ / "agent.sock").string(),
        "-serial", "chardev:agent",
        "-device", "qemu-xhci,id=xhci,p2=8,p3=8",
        "-drive", "if=none,id=system,format=raw,file=" + systemDisk.string(),
        "-device", "ahci,id=ahci", "-device", "ide-hd,drive=system,bus=ahci.0"};
    // Hardware virtualisation only where the processor offers it; else TCG.
    const bool kvm = readFile("/proc/cpuinfo").find(" vmx") != std::string::npos ||
                     readFile("/proc/cpuinfo").find(" svm") != std::string::npos;
    // Inserted right after the program path, before every other option.
    qemu.insert(qemu.begin() + 1, {"-accel", kvm && fs::exists("/dev/kvm") ? "kvm" : "tcg",
                                   "-cpu", kvm ? "host" : "max"});
    // Each stick becomes a raw drive on the xhci bus, named stick0, stick1 and so on.
    for (size_t i = 0; i < spec.sticks.size(); ++i) {
        const std::string id = "stick" + std::to_string(i);
        qemu.insert(qemu.end(), {"-drive", "if=none,format=raw,id=" + id + ",file=" +
                                               spec.sticks[i].string(),
                                 "-device", "usb-storage,bus=xhci.0,drive=" + id});
    }
    for (size_t i = 0; i < spec.keys.size(); ++i) {
        const VirtualKeySpec& key = spec.keys[i];
        const fs::path socket = folder_ / ("key" + std::to_string(i) + ".sock");
        std::vector<std::string> args = {ZD_VIRTUAL_DATAKITE, "--socket", socket.string(),
                                         "--image", key.image.string()};
        if (!key.commandLog.empty()) args.insert(args.end(), {"--command-log",
                                                              key.commandLog.string()});
        args.insert(args.end(), key.options.begin(), key.options.end());
        devices_.push_back(std::make_unique<ChildProcess>(
            args, folder_ / ("key" + std::to_string(i) + ".log"), spec.lifetime));
        // Each device must be listening before QEMU starts, because QEMU connects to that socket
        // as a client. A device that ends, or whose socket is missing after 10 s, stops the boot.
        if (!waitForPath(socket, *devices_.back(), 10s)) {
            return "virtual Datakite " + std::to_string(i) + " did not listen:\n" + deviceLog(i);
        }
        const std::string id = "key" + std::to_string(i);
        qemu.insert(qemu.end(), {"-chardev", "socket,id=" + id + ",path=" + socket.string(),
                                 "-device", "usb-redir,bus=xhci.0,chardev=" + id});
    }
    // Boot time runs from QEMU's start until the agent's ready line.
    const auto started = Clock::now();
    qemu_ = std::make_unique<ChildProcess>(qemu, folder_ / "qemu.log", spec.lifetime);
    if (!connectAgent(kBootTimeout)) {
        return "the guest did not come up within " + std::to_string(kBootTimeout.count()) +
               " s:\n" + readFile(folder_ / "qemu.log");
    }
    bootTime_ = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started);
    return {};
}

bool GuestMachine::connectAgent(std::chrono::seconds timeout) {
    const auto deadline = Clock::now() + timeout;
    const fs::path path = folder_ / "agent.sock";
    // The deadline is fixed before waiting for the socket, so that wait counts against the boot
    // time-out as well.
    if (!waitForPath(path, *qemu_, 30s)) return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path is cut to fit sun_path and stays NUL-terminated, because address was zeroed.
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    agent_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (agent_ < 0 ||
        ::connect(agent_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        return false;
    }
    std::string line;
    // Any lines before ZD-READY are skipped.
    while (readLine(line, deadline)) {
        if (line == "ZD-READY") return true;
    }
    return false;
}

bool GuestMachine::readLine(std::string& line, Clock::time_point deadline) {
    for (;;) {
        // pending_ keeps bytes read past a line's end for the next call; a trailing CR is dropped.
        const size_t newline = pending_.find('\n');
        if (newline != std::string::npos) {
            line = pending_.substr(0, newline);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            pending_.erase(0, newline + 1);
            return true;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                                Clock::now());
        if (left.count() <= 0 || agent_ < 0) return false;
        pollfd fd{agent_, POLLIN, 0};
        // Polls at most one second at a time, so an ended emulator is noticed well before the
        // deadline.
        if (::poll(&fd, 1, static_cast<int>(std::min<int64_t>(left.count(), 1000))) <= 0) {
            if (qemu_->wait(0ms)) return false;  // the emulator has ended
            continue;
        }
        char buffer[4096];
        const ssize_t n = ::read(agent_, buffer, sizeof buffer);
        // End of stream or a read error ends the wait.
        if (n <= 0) return false;
        pending_.append(buffer, static_cast<size_t>(n));
    }
}

bool GuestMachine::sendAll(const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        // MSG_NOSIGNAL turns a closed peer into an error return instead of SIGPIPE; an interrupted
        // send is retried.
        const ssize_t n = ::send(agent_, text.data() + done, text.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

GuestResult GuestMachine::run(const std::string& script, As as, std::chrono::seconds timeout) {
    GuestResult result;
    if (broken_ || agent_ < 0) {
        result.err = "the guest is no longer usable";
        return result;
    }
    const std::string id = std::to_string(nextId_++);
    // The request is one line: the id, root or user, the time-out in seconds and the base64
    // script, such as 3 user 60 TQ== for the one-letter script M.
    if (!sendAll(id + (as == As::Root ? " root " : " user ") + std::to_string(timeout.count()) +
                 " " + base64Encode(script) + "\n")) {
        broken_ = true;
        return result;
    }
    // The guest ends the script at the time-out; its answer may take a little longer.
    const auto deadline = Clock::now() + timeout + 30s;
    std::string line;
    std::string out;
    std::string err;
    // Lines after ZD-OUT id go to out, and lines after ZD-ERR id go to err; lines before either
    // are dropped. Both are base64 and are decoded once ZD-END arrives.
    std::string* into = nullptr;
    while (readLine(line, deadline)) {
        if (line == "ZD-OUT " + id) {
            into = &out;
        } else if (line == "ZD-ERR " + id) {
            into = &err;
        } else if (line.rfind("ZD-END " + id + " ", 0) == 0) {
            // ZD-END, a space, the id and a space take 8 characters plus the id's length: for id
            // 12, the line ZD-END 12 0 gives status 0, read from offset 10.
            result.status = std::atoi(line.c_str() + 8 + id.size());
            result.out = base64Decode(out).value_or("(undecodable output)");
            result.err = base64Decode(err).value_or("(undecodable output)");
            return result;
        } else if (into != nullptr) {
            *into += line;
        }
    }
    // After this, run refuses every later script.
    broken_ = true;
    result.err = "no answer from the guest";
    return result;
}

bool GuestMachine::unplugKey(size_t index) {
    // The device process gets SIGUSR1 to unplug and SIGUSR2 to plug back; an index past the keys
    // gives false.
    return index < devices_.size() && devices_[index]->signal(SIGUSR1);
}

bool GuestMachine::plugKey(size_t index) {
    return index < devices_.size() && devices_[index]->signal(SIGUSR2);
}

std::vector<std::optional<int>> GuestMachine::shutdown() {
    if (agent_ >= 0) {
        ::close(agent_);
        agent_ = -1;
    }
    if (qemu_) qemu_->stop(10s);
    std::vector<std::optional<int>> statuses;
    // A device ends by itself once the emulator has closed its connection.
    for (auto& device : devices_) {
        // Waits up to 10 s for each device and stops one that is still running; its entry then
        // stays empty.
        auto status = device->wait(10s);
        if (!status) device->stop(2s);
        statuses.push_back(status);
    }
    return statuses;
}

GuestMachine::~GuestMachine() {
    // Ends the processes before their folder goes, so logs and sockets are not removed under
    // running programs.
    shutdown();
    devices_.clear();
    qemu_.reset();
    const char* keep = std::getenv("ZD_GUEST_KEEP");
    std::error_code ec;
    // Setting ZD_GUEST_KEEP to 1 keeps the folder with its logs and disks.
    if (!folder_.empty() && (keep == nullptr || std::string(keep) != "1")) {
        fs::remove_all(folder_, ec);
    }
}

std::string GuestMachine::consoleLog() const { return readFile(folder_ / "console.log"); }

std::string GuestMachine::deviceLog(size_t index) const {
    return readFile(folder_ / ("key" + std::to_string(index) + ".log"));
}

}  // namespace zdguest
