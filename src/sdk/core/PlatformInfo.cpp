#include "sdk/core/PlatformInfo.h"

#include <limits>

#include "machine/Machine.h"
#include "machine/RegistryAccess.h"
#include "sdk/support/Singleton.h"

namespace sdk {

namespace {

constexpr const char* kCurrentVersionKey = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";

bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

void skipSpace(std::string_view& text) {
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
}

bool consume(std::string_view& text, std::string_view word) {
    if (text.substr(0, word.size()) != word) return false;
    text.remove_prefix(word.size());
    return true;
}

// Windows 2000: the pack comes from the registry, as the version record of an updated system
// does not always name it.
uint32_t detectWindows2000(machine::Machine& m) {
    machine::RegistryValue value;
    if (machine::readRegistryValue(m.registry(), machine::kHKeyLocalMachine, kCurrentVersionKey,
                                   "CSDVersion", value) != machine::kErrorSuccess)
        return kPlatformTypeWin2000Sp12;
    const auto text = value.asText();
    if (!text) return kPlatformTypeWin2000Sp12;  // not text: as unreadable as a missing value
    const auto pack = PlatformInfo::ParseServicePack(*text);
    if (!pack) return kPlatformTypeUnknown;
    return (*pack == 1 || *pack == 2) ? kPlatformTypeWin2000Sp12 : kPlatformTypeWin2000;
}

}  // namespace

PlatformInfo& PlatformInfo::Instance() { return Singleton<PlatformInfo>::Instance(); }

PlatformInfo::PlatformInfo() : PlatformInfo(*machine::currentShared()) {}

PlatformInfo::PlatformInfo(machine::Machine& machine)
    : platformType_(DetectPlatformType(machine)) {}

bool PlatformInfo::SupportsDeviceInterfaceNotifications() const {
    return SupportsDeviceInterfaceNotifications(platformType_);
}

bool PlatformInfo::SupportsDeviceInterfaceNotifications(uint32_t platformType) {
    return platformType < 1 || platformType > 4;
}

std::optional<int> PlatformInfo::ParseServicePack(std::string_view text) {
    // Read as the C library's scanf reads "Service Pack %d": the text must start with the
    // word, a blank in the pattern matches any run of white space (none included), the number
    // may be signed and anything may follow it.
    if (!consume(text, "Service")) return std::nullopt;
    skipSpace(text);
    if (!consume(text, "Pack")) return std::nullopt;
    skipSpace(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
    long long number = 0;
    while (!text.empty() && text.front() >= '0' && text.front() <= '9') {
        number = number * 10 + (text.front() - '0');
        if (number > std::numeric_limits<int>::max()) number = std::numeric_limits<int>::max();
        text.remove_prefix(1);
    }
    return static_cast<int>(negative ? -number : number);
}

uint32_t PlatformInfo::DetectPlatformType(machine::Machine& m) {
    machine::OsVersionInfo v;
    if (!m.getVersionEx(machine::VersionRecord::Extended, v) &&
        !m.getVersionEx(machine::VersionRecord::Basic, v))
        return kPlatformTypeUnknown;
    if (v.platformId == machine::kPlatformWin9x) {
        if (v.major == 4 && v.minor == 10)
            return (v.csdVersion.size() >= 2 && v.csdVersion[1] == 'A') ? kPlatformTypeWin98SE
                                                                          : kPlatformTypeWin98;
        if (v.major == 4 && v.minor == 90) return kPlatformTypeWinMe;
        return kPlatformTypeUnknown;
    }
    if (v.platformId == machine::kPlatformNT) {
        if (v.major <= 4) return kPlatformTypeNT4;
        if (v.major == 5 && v.minor == 0) return detectWindows2000(m);
        if (v.major == 5 && v.minor == 1) return kPlatformTypeWinXP;
    }
    return kPlatformTypeUnknown;
}

}  // namespace sdk
