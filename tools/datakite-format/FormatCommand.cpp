#include "FormatCommand.h"

#include <array>
#include <fstream>
#include <optional>
#include <system_error>

#include "ProgressBar.h"
#include "SimulatedDatakite.h"
#include "VolumeSummary.h"
#include "machine/sim/key/SimKey.h"
#include "os/DebugOutput.h"
#include "sdk/core/DeviceHandle.h"
#include "sdk/core/ResultCodes.h"
#include "sdk/format/AdvancedApiHolder.h"
#include "sdk/format/FormatRequest.h"

namespace dkformat {

namespace {

using BootSector = std::array<uint8_t, kSectorBytes>;
namespace fs = std::filesystem;

std::string quoted(const fs::path& path) { return "\"" + path.string() + "\""; }

std::string loadBootSector(const fs::path& file, BootSector& sector) {
    const std::string what = "boot sector file " + quoted(file) + ": ";
    std::error_code ec;
    if (!fs::exists(file, ec)) return what + "no such file";
    if (!fs::is_regular_file(file, ec)) return what + "not a regular file";
    const uintmax_t size = fs::file_size(file, ec);
    if (ec) return what + ec.message();
    if (size != kSectorBytes) {
        return what + "holds " + std::to_string(size) + " bytes, a boot sector 512";
    }
    std::ifstream in(file, std::ios::binary);
    in.read(reinterpret_cast<char*>(sector.data()), kSectorBytes);
    if (!in || in.gcount() != kSectorBytes) return what + "cannot be read";
    return {};
}

// The key's size from the options, or else from the image that is there.
std::string resolveSectors(const ToolOptions& options, uint32_t& sectors) {
    if (options.sectors) {
        sectors = *options.sectors;
        return {};
    }
    const std::string what = "image " + quoted(options.image) + ": ";
    std::error_code ec;
    if (!fs::exists(options.image, ec)) return what + "does not exist; --size is needed to make it";
    const uintmax_t bytes = fs::file_size(options.image, ec);
    if (ec) return what + ec.message();
    if (bytes == 0) return what + "is empty; --size is needed";
    const std::string error = ParseSize(std::to_string(bytes), sectors);
    return error.empty() ? error : what + error;
}

// Discards the SDK's log lines unless asked for them; restores the channel when the run ends.
class QuietDebugOutput {
public:
    explicit QuietDebugOutput(bool quiet) : quiet_(quiet) {
        if (quiet_) previous_ = os::setDebugOutputHook([](std::string_view) {});
    }
    ~QuietDebugOutput() {
        if (quiet_) os::setDebugOutputHook(previous_);
    }
    QuietDebugOutput(const QuietDebugOutput&) = delete;
    QuietDebugOutput& operator=(const QuietDebugOutput&) = delete;

private:
    bool quiet_;
    os::DebugOutputHook previous_;
};

}  // namespace

int RunTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    const ParsedOptions parsed = ParseToolOptions(args);
    if (!parsed.ok) {
        err << "datakite-format: " << parsed.error << "\nTry 'datakite-format --help'.\n";
        return kExitBadInput;
    }
    if (parsed.options.help) {
        out << UsageText();
        return kExitFormatted;
    }
    return RunFormatCommand(parsed.options, out, err);
}

void FillRequest(const ToolOptions& options, const uint8_t* bootSector,
                 sdk::FormatRequest& request) {
    request.SetActivePartition(options.activePartition ? 1 : 0);
    request.SetLabel(options.label);
    if (!options.reuseLayout) request.SetReuseLayout(0);
    // After SetLabel, which asks for the entry. Without a label there is no entry either: the
    // engine would write one of blanks, which the application's label step removes again and
    // which disk checkers refuse.
    if (!options.writeLabelEntry || options.label.empty()) request.SetWriteLabelEntry(0);
    if (options.customGeometry) {
        request.SetGeometry(options.customGeometry->heads, options.customGeometry->sectorsPerTrack);
    }
    if (bootSector != nullptr) request.SetBootSector(bootSector);
}

int RunFormatCommand(const ToolOptions& options, std::ostream& out, std::ostream& err) {
    // Every file is checked before the image is made, so bad input leaves nothing behind.
    std::optional<BootSector> bootSector;
    KeySpec spec;
    std::string error;
    if (options.bootSector) error = loadBootSector(*options.bootSector, bootSector.emplace());
    if (error.empty()) error = resolveSectors(options, spec.sectors);
    if (!error.empty()) {
        err << "datakite-format: " << error << "\n";
        return kExitBadInput;
    }
    spec.image = options.image;
    spec.geometry = options.geometry.value_or(DefaultGeometry(spec.sectors));
    spec.firmware = options.firmware;
    spec.serial = options.serial;
    spec.family = options.family;

    const QuietDebugOutput quiet(!options.verbose);
    const auto key = SimulatedDatakite::Create(spec, error);
    if (!key) {
        err << "datakite-format: " << error << "\n";
        return kExitBadInput;
    }
    sdk::FormatRequest request;
    FillRequest(options, bootSector ? bootSector->data() : nullptr, request);
    sdk::AdvancedApiHolder holder{sdk::DeviceHandle(&key->Record())};
    ProgressBar progress(err);
    const uint32_t result = holder.Format(&request, &progress, 1);
    if (result != sdk::kResultSuccess) {
        out << "datakite-format: failed with result " << result << ": " << DescribeResult(result)
            << "\n";
        return kExitFormatFailed;
    }
    out << "datakite-format: formatted " << SimulatedDatakite::kDriveLetter << ": "
        << DescribeVolume(*key->Key().storage()) << "\n";
    return kExitFormatted;
}

std::string DescribeResult(uint32_t result) {
    switch (result) {
        case sdk::kResultNoData: return "the key did not answer a query";
        case sdk::kResultDeviceError:
            return "the key could not be opened, did not answer, or did not come back ready";
        case sdk::kResultVolumeLockFailed:
            return "a volume of the key is in use and could not be locked or dismounted";
        case sdk::kResultNoDevice: return "no key";
        case sdk::kResultWriteFailed: return "writing the new layout to the key failed";
        case sdk::kResultNotSupported:
            return "not supported: the key's firmware offers no format, or the PC no sector access";
        case sdk::kResultInvalidArgument: return "the format request was refused";
        default: return "unexpected result";
    }
}

}  // namespace dkformat
