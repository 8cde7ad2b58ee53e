#pragma once
// A PC in QEMU that starts from a raw disk image, for tests that must prove an image really
// boots. Headless (no display, no network, TCG: no KVM needed), SeaBIOS, the image attached as
// a USB mass-storage device on an XHCI controller or as an IDE disk, not written unless asked
// (QEMU keeps its writes in a temporary overlay). Keys are typed through the monitor's sendkey
// and the 80 x 25 text screen is read from video memory (0xB8000) through QMP. QEMU is always
// killed when the object goes.
//
// Waits here are real time: the emulator runs at its own pace, whatever the os clock says.
#include <chrono>
#include <filesystem>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace zdtest {

enum class BootDevice { UsbStorage, IdeDisk };

struct QemuOptions {
    std::filesystem::path image;
    BootDevice device = BootDevice::UsbStorage;
    int memoryMiB = 32;
    bool writable = false;  // the guest's writes reach the image (no temporary overlay)
};

class QemuMachine {
public:
    // Path of qemu-system-x86_64, empty when it is not installed.
    static std::string executable();
    static bool available() { return !executable().empty(); }

    // Starts the PC; running() and error() tell whether that worked.
    explicit QemuMachine(QemuOptions options);
    ~QemuMachine();
    QemuMachine(const QemuMachine&) = delete;
    QemuMachine& operator=(const QemuMachine&) = delete;

    bool running() const { return pid_ > 0 && qmp_ >= 0; }
    const std::string& error() const { return error_; }

    // The text screen: 25 lines, each without its trailing blanks, joined by '\n'. Characters
    // outside printable ASCII show as blanks. Empty when the screen cannot be read.
    std::string screen();
    // `size` bytes of guest memory from physical `address`; empty when they cannot be read.
    std::vector<uint8_t> memory(uint32_t address, uint32_t size);
    // Polls the screen until `text` is on it; false after `timeout`.
    bool waitForText(std::string_view text, std::chrono::milliseconds timeout);
    // Polls the screen until `test` accepts it; false after `timeout`.
    bool waitForScreen(const std::function<bool(const std::string&)>& test,
                       std::chrono::milliseconds timeout);
    // Types the characters of `text` ('\n' is Enter); false for a character without a key.
    bool type(std::string_view text);
    // Presses one key given by its QEMU name ("ret", "esc", "shift-a").
    bool sendKey(std::string_view key);

    // QEMU's own output so far, for failure messages.
    std::string log() const;

private:
    bool connect();
    bool command(const std::string& json, std::string* reply = nullptr);
    bool readLine(std::string& line, std::chrono::milliseconds timeout);
    void stop();

    QemuOptions options_;
    std::filesystem::path folder_;
    int pid_ = -1;
    int qmp_ = -1;
    std::string pending_;
    std::string error_;
};

// Generous enough for a loaded machine: a TCG boot takes a few seconds when idle.
inline constexpr std::chrono::seconds kBootTimeout{90};

}  // namespace zdtest

// Skips the test, saying why, when QEMU is not installed (scripts/install-deps.sh installs it).
#define ZD_SKIP_WITHOUT_QEMU()                                                              \
    do {                                                                                    \
        if (!::zdtest::QemuMachine::available()) {                                          \
            GTEST_SKIP() << "qemu-system-x86_64 is not installed (scripts/install-deps.sh " \
                            "installs qemu-system-x86 and seabios)";                        \
        }                                                                                   \
    } while (false)
