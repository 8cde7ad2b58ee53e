/*
 * Starts a PC in QEMU as a child process and drives it over QMP on a Unix socket in a private
 * temporary folder. The constructor builds the command line, forks, sends QEMU's output to a log
 * in that folder, and then connect() waits for the socket, reads the greeting and sends
 * qmp_capabilities. Every later request goes through command(), which reads lines with readLine()
 * and skips events until a return or an error arrives. Reading the screen asks QEMU to save guest
 * memory to a file in the folder, which is then read back. stop() closes the socket and kills and
 * reaps QEMU, and the destructor also removes the folder.
 */
#include "boot/harness/QemuMachine.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "common/HostTool.h"

namespace zdtest {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Physical address of the text buffer; each cell is two bytes, character then attribute, so 80 x
// 25 cells are 4000 bytes.
constexpr unsigned kTextMemory = 0xB8000;
constexpr int kColumns = 80;
constexpr int kRows = 25;

// QEMU's name of the key that types `c`, empty when there is none.
std::string keyFor(char c) {
    // Lower-case letters and digits are named by themselves; an upper-case letter is shift plus
    // its lower case, so 'G' gives "shift-g".
    if (c >= 'a' && c <= 'z') return std::string(1, c);
    if (c >= 'A' && c <= 'Z') return "shift-" + std::string(1, static_cast<char>(c - 'A' + 'a'));
    if (c >= '0' && c <= '9') return std::string(1, c);
    switch (c) {
        case ' ': return "spc";
        case '\n': return "ret";
        case '\b': return "backspace";
        case '.': return "dot";
        case ',': return "comma";
        case '\\': return "backslash";
        case '/': return "slash";
        case '-': return "minus";
        case '_': return "shift-minus";
        case '=': return "equal";
        case ';': return "semicolon";
        case ':': return "shift-semicolon";
        case '*': return "shift-8";
        case '?': return "shift-slash";
        default: return {};
    }
}

// Escapes only quote and backslash, so a\b becomes "a\\b"; every other byte is copied as it is.
std::string jsonString(std::string_view s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// A file name inside a -drive option: commas are doubled.
std::string driveOption(const std::string& path) {
    // QEMU reads a single comma as an option separator, so "a,b.img" must be written "a,,b.img".
    std::string out;
    for (char c : path) {
        out += c;
        if (c == ',') out += ',';
    }
    return out;
}

bool startsWith(std::string_view s, std::string_view prefix) {
    // substr clamps to the string's length, so an s shorter than the prefix compares unequal.
    return s.substr(0, prefix.size()) == prefix;
}

}  // namespace

std::string QemuMachine::executable() {
    return findHostTool("qemu-system-x86_64");
}

QemuMachine::QemuMachine(QemuOptions options) : options_(std::move(options)) {
    const std::string qemu = executable();
    // pid_ and qmp_ stay at -1 here, so running() is false and error() says why.
    if (qemu.empty()) {
        error_ = "qemu-system-x86_64 is not installed";
        return;
    }
    // mkdtemp replaces the XXXXXX in this buffer, which then names the folder for the socket, the
    // log and the memory dumps.
    char folder[] = "/tmp/zd-qemu-XXXXXX";  // short: a socket path has at most 107 bytes
    if (::mkdtemp(folder) == nullptr) {
        error_ = std::string("cannot create a temporary folder: ") + std::strerror(errno);
        return;
    }
    folder_ = folder;
    const std::string socketPath = (folder_ / "qmp.sock").string();
    const std::string logPath = (folder_ / "qemu.log").string();

    // server=on,wait=off lets QEMU run without waiting for a client; snapshot=on keeps the guest's
    // writes out of the image unless options_.writable is set.
    std::vector<std::string> args = {
        qemu, "-nodefaults", "-no-user-config", "-machine", "pc", "-accel", "tcg",
        "-m", std::to_string(options_.memoryMiB), "-vga", "std", "-display", "none",
        "-nic", "none", "-serial", "none", "-parallel", "none", "-monitor", "none",
        "-qmp", "unix:" + socketPath + ",server=on,wait=off",
        "-drive", std::string("if=none,id=key,format=raw,") +
                      (options_.writable ? "" : "snapshot=on,") + "file=" +
                      driveOption(std::filesystem::absolute(options_.image).string())};
    // bootindex=1 puts the key first in the boot order on either bus.
    if (options_.device == BootDevice::UsbStorage) {
        args.insert(args.end(), {"-device", "qemu-xhci,id=xhci", "-device",
                                 "usb-storage,bus=xhci.0,drive=key,bootindex=1"});
    } else {
        args.insert(args.end(), {"-device", "ide-hd,bus=ide.0,drive=key,bootindex=1"});
    }
    std::vector<char*> argv;
    // argv points into the strings of args, so args must stay alive and unchanged until execv.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    // Read before fork so that the child can tell whether it was reparented.
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        // QEMU dies with the test, even when the test process is killed.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the parent died before prctl took effect, the child is already reparented and would
        // never get the signal, so it exits at once.
        if (::getppid() != parent) ::_exit(126);
        const int log = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int null = ::open("/dev/null", O_RDONLY);
        if (log < 0 || null < 0) ::_exit(126);
        ::dup2(null, STDIN_FILENO);
        ::dup2(log, STDOUT_FILENO);
        ::dup2(log, STDERR_FILENO);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    if (pid < 0) {
        error_ = std::string("cannot start QEMU: ") + std::strerror(errno);
        return;
    }
    pid_ = pid;
    // connect() has already set error_ when it fails; stop() then kills the child and leaves
    // running() false.
    if (!connect()) stop();
}

QemuMachine::~QemuMachine() {
    stop();
    // folder_ is empty when QEMU was missing or mkdtemp failed.
    if (!folder_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
}

void QemuMachine::stop() {
    if (qmp_ >= 0) {
        ::close(qmp_);
        qmp_ = -1;
    }
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        // Reaps the killed child so no zombie is left, retrying when a signal interrupts the wait.
        while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
    }
}

bool QemuMachine::connect() {
    const std::string path = (folder_ / "qmp.sock").string();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The copy is bounded and leaves the final byte zero; the short folder name keeps the path
    // within sun_path.
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    const auto deadline = Clock::now() + 30s;
    for (;;) {
        // Each attempt uses a new socket; the failed one is closed below.
        qmp_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (qmp_ < 0) {
            error_ = std::string("socket: ") + std::strerror(errno);
            return false;
        }
        if (::connect(qmp_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) break;
        ::close(qmp_);
        qmp_ = -1;
        int status = 0;
        // WNOHANG tells a QEMU that has already exited apart from one that is still starting, so
        // an early exit reports the log without waiting out the deadline.
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            error_ = "QEMU ended at start: " + log();
            return false;
        }
        if (Clock::now() > deadline) {
            error_ = "QEMU's monitor did not open: " + log();
            return false;
        }
        std::this_thread::sleep_for(20ms);
    }
    std::string greeting;
    // QMP sends a greeting line naming "QMP" first, and it accepts other commands only after
    // qmp_capabilities.
    if (!readLine(greeting, 30s) || greeting.find("\"QMP\"") == std::string::npos) {
        error_ = "no QMP greeting: " + greeting;
        return false;
    }
    return command(R"({"execute":"qmp_capabilities"})");
}

bool QemuMachine::readLine(std::string& line, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        // Bytes after the first newline stay in pending_ for the next call, because one recv can
        // carry several messages.
        const size_t end = pending_.find('\n');
        if (end != std::string::npos) {
            line = pending_.substr(0, end);
            pending_.erase(0, end + 1);
            if (!line.empty() && line.back() == '\r') line.pop_back();  // QMP ends lines with CRLF
            return true;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - Clock::now());
        // The time left is worked out again on each pass, so all the polls together never wait
        // longer than timeout.
        if (left.count() <= 0) return false;
        pollfd p{qmp_, POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return false;
        char buffer[4096];
        const ssize_t n = ::recv(qmp_, buffer, sizeof buffer, 0);
        // Zero means QEMU closed the socket.
        if (n <= 0) return false;
        pending_.append(buffer, static_cast<size_t>(n));
    }
}

bool QemuMachine::command(const std::string& json, std::string* reply) {
    if (qmp_ < 0) return false;
    const std::string message = json + "\n";
    // MSG_NOSIGNAL turns a closed socket into an error result instead of a SIGPIPE; a partial send
    // also counts as a lost connection.
    if (::send(qmp_, message.data(), message.size(), MSG_NOSIGNAL) !=
        static_cast<ssize_t>(message.size())) {
        error_ = "QMP connection lost";
        return false;
    }
    std::string line;
    for (;;) {
        if (!readLine(line, 30s)) {
            error_ = "no answer from QMP to " + json;
            return false;
        }
        if (startsWith(line, "{\"return\"")) {
            if (reply != nullptr) *reply = line;
            return true;
        }
        if (startsWith(line, "{\"error\"")) {
            error_ = "QMP refused " + json + ": " + line;
            return false;
        }
        // anything else is an event
    }
}

std::vector<uint8_t> QemuMachine::memory(uint32_t address, uint32_t size) {
    const std::filesystem::path dump = folder_ / "memory.bin";
    // pmemsave makes QEMU write the bytes to a file, which is read back here; each call overwrites
    // the same file.
    const std::string request = R"({"execute":"pmemsave","arguments":{"val":)" +
                                std::to_string(address) + R"(,"size":)" + std::to_string(size) +
                                R"(,"filename":)" + jsonString(dump.string()) + "}}";
    if (!command(request)) return {};
    std::ifstream in(dump, std::ios::binary);
    std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), {});
    // A missing or short file gives an empty result, the same as a refused command.
    if (data.size() != size) data.clear();
    return data;
}

std::string QemuMachine::screen() {
    const std::vector<uint8_t> memory = this->memory(kTextMemory, kColumns * kRows * 2);
    if (memory.empty()) return {};
    std::string text;
    for (int row = 0; row < kRows; ++row) {
        std::string line;
        for (int column = 0; column < kColumns; ++column) {
            // Even bytes hold characters and odd bytes hold attributes; cell (row, column) starts
            // at (row * 80 + column) * 2, so row 1, column 0 is at 160.
            const uint8_t c = memory[static_cast<size_t>(row * kColumns + column) * 2];
            line += (c >= 0x20 && c < 0x7F) ? static_cast<char>(c) : ' ';
        }
        // For a line of blanks, find_last_not_of returns npos, npos + 1 wraps to 0, and the whole
        // line is erased.
        line.erase(line.find_last_not_of(' ') + 1);
        text += line;
        if (row + 1 < kRows) text += '\n';
    }
    return text;
}

bool QemuMachine::waitForText(std::string_view text, std::chrono::milliseconds timeout) {
    return waitForScreen(
        [text](const std::string& screen) { return screen.find(text) != std::string::npos; },
        timeout);
}

bool QemuMachine::waitForScreen(const std::function<bool(const std::string&)>& test,
                                std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        // running() only reflects whether the start succeeded; a QEMU that ends later reads as an
        // empty screen until the deadline.
        if (!running()) return false;
        const std::string now = screen();
        // An empty string means the screen could not be read, so it is never passed to test.
        if (!now.empty() && test(now)) return true;
        if (Clock::now() > deadline) return false;
        std::this_thread::sleep_for(100ms);
    }
}

bool QemuMachine::sendKey(std::string_view key) {
    // A short hold, and a pause after it: the key is up again before the next one goes down,
    // so that a doubled letter is two presses.
    std::string reply;
    // The trailing 10 is the hold time in milliseconds given to sendkey.
    const std::string request = R"({"execute":"human-monitor-command","arguments":)"
                                R"({"command-line":)" +
                                jsonString("sendkey " + std::string(key) + " 10") + "}}";
    if (!command(request, &reply)) return false;
    // human-monitor-command succeeds at the QMP level even when sendkey rejects the key, so any
    // text other than an empty return counts as failure.
    if (reply != R"({"return": ""})") {  // the monitor answers its own errors as text
        error_ = "sendkey " + std::string(key) + ": " + reply;
        return false;
    }
    std::this_thread::sleep_for(30ms);
    return true;
}

bool QemuMachine::type(std::string_view text) {
    for (char c : text) {
        const std::string key = keyFor(c);
        // Stops at the first character without a key; the characters before it have already been
        // typed.
        if (key.empty()) {
            error_ = std::string("no key types '") + c + "'";
            return false;
        }
        if (!sendKey(key)) return false;
    }
    return true;
}

std::string QemuMachine::log() const {
    // Empty when the log file does not exist.
    std::ifstream in(folder_ / "qemu.log");
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

}  // namespace zdtest
