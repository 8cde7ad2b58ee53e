// The command lines of the window programs: zuzu-doduzir (the real machine's window) and
// zuzu-doduzir-sim (the simulated PC's, with its devices plugged over time). The first byte picks
// the program, the rest is its arguments, NUL-separated.
#include <cstdint>
#include <sstream>

#include "LaunchOptions.h"
#include "ProgramOptions.h"
#include "common/FuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::vector<std::string> args = zdfuzz::argumentsOf(data + 1, size - 1);
    if (data[0] & 1) {
        std::ostringstream out, err;
        const std::optional<int> status = zdapp::AnswerOptions(args, out, err);
        zdfuzz::require(status.has_value() != args.empty(), "only no option opens the window");
        if (status == 0) zdfuzz::require(!out.str().empty() && err.str().empty(), "an answer is printed");
        if (status == 2) zdfuzz::require(!err.str().empty(), "a mistake is explained");
        zdfuzz::require(!status || *status == 0 || *status == 2, "the exit status is 0 or 2");
        return 0;
    }
    zdsim::LaunchOptions options;
    if (!zdsim::ParseLaunchOptions(args, options).empty()) return 0;
    for (const zdsim::DeviceSpec& device : options.devices) {
        if (device.kind != zdsim::DeviceKind::Mouse)
            zdfuzz::require(device.letter >= 'D' && device.letter <= 'Z', "a volume's letter is D to Z");
        zdfuzz::require(!device.unplugAtMs || *device.unplugAtMs > device.plugAtMs,
                        "a device is pulled after it is plugged");
    }
    return 0;
}
