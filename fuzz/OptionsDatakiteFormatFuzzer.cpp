// The command lines of datakite-format and virtual-datakite (which share the simulated key's
// options): the first byte picks the program, the rest is its arguments, NUL-separated. A line
// the parser takes must describe a run: an image or a device, a key the settings can make.
#include <cstdint>

#include "KeyOptions.h"
#include "ServeOptions.h"
#include "ToolOptions.h"
#include "common/FuzzCheck.h"

namespace {

// The key's settings the run makes next, from options the parser took.
void makeKey(const dkformat::KeyOptions& options) {
    const uint32_t sectors = options.sectors.value_or(8192);
    machine::sim::KeySettings settings;
    if (!dkformat::KeySettingsFor(options, sectors, settings).empty()) return;
    zdfuzz::require(settings.sectorCount == sectors, "the key has the size asked for");
    zdfuzz::require(settings.firmware == options.firmware, "the key has the firmware asked for");
    if (options.geometry) {
        zdfuzz::require(settings.geometry.heads == options.geometry->heads &&
                            settings.geometry.sectorsPerTrack == options.geometry->sectorsPerTrack &&
                            settings.geometry.cylinders == options.geometry->cylinders,
                        "the key reports the geometry asked for");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::vector<std::string> args = zdfuzz::argumentsOf(data + 1, size - 1);
    if (data[0] & 1) {
        const vdk::ParsedServeOptions parsed = vdk::ParseServeOptions(args);
        zdfuzz::require(parsed.ok == parsed.error.empty(), "a refusal says why");
        if (!parsed.ok || parsed.options.help || parsed.options.version) return 0;
        zdfuzz::require(!parsed.options.socket.empty() && !parsed.options.image.empty(),
                        "a served key has a socket and an image");
        makeKey(parsed.options);
    } else {
        const dkformat::ParsedOptions parsed = dkformat::ParseToolOptions(args);
        zdfuzz::require(parsed.ok == parsed.error.empty(), "a refusal says why");
        if (!parsed.ok || parsed.options.help || parsed.options.version) return 0;
        zdfuzz::require(parsed.options.image.empty() != parsed.options.device.empty(),
                        "a run formats an image or a device");
        zdfuzz::require(parsed.options.timeScale > 0, "time runs forward");
        makeKey(parsed.options);
    }
    return 0;
}
