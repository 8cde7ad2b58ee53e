#pragma once
// The Windows family the SDK runs on (PlatformType), decided once per process from the machine's
// version information and, on Windows 2000, the service pack named in its registry.
#include <cstdint>
#include <optional>
#include <string_view>

namespace machine {
class Machine;
}

namespace sdk {

constexpr uint32_t kPlatformTypeUnknown = 0;  // also Windows 95, NT 5.2 and later, no version
constexpr uint32_t kPlatformTypeWin98 = 2;
constexpr uint32_t kPlatformTypeWin98SE = 3;
constexpr uint32_t kPlatformTypeWinMe = 4;
constexpr uint32_t kPlatformTypeNT4 = 5;            // NT 4 or earlier
constexpr uint32_t kPlatformTypeWin2000Sp12 = 6;    // pack 1 or 2, or no readable pack
constexpr uint32_t kPlatformTypeWin2000 = 7;        // any other pack
constexpr uint32_t kPlatformTypeWinXP = 8;

class PlatformInfo {
public:
    // The process-wide instance, detected from the current machine when first asked for. It is
    // dropped at SDK fini (with every process-wide object), so the next start detects again.
    // Asked by the executor choice (transport/ScsiExecutorChoice.h), which hands the type to
    // the layers above, and by the raw-disk decision below it; nothing else asks.
    static PlatformInfo& Instance();

    // Detects from the current machine.
    PlatformInfo();
    // Detects from the given machine.
    explicit PlatformInfo(machine::Machine& machine);

    uint32_t PlatformType() const { return platformType_; }
    // Device-interface notifications exist everywhere but on the Windows 9x family.
    bool SupportsDeviceInterfaceNotifications() const;
    static bool SupportsDeviceInterfaceNotifications(uint32_t platformType);

    static uint32_t DetectPlatformType(machine::Machine& machine);
    // The number in a text of the form "Service Pack %d"; none for any other text.
    static std::optional<int> ParseServicePack(std::string_view text);

private:
    uint32_t platformType_;
};

}  // namespace sdk
