#pragma once
// One run of datakite-format: the simulated key set up from the options and plugged in, taken as
// the window takes it (a device listener and the acceptance checks), formatted by the
// application's format job, whose request the engine-level options adjust; progress on `err`,
// the application's texts for every outcome and one result line on `out`.
#include <array>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "ReportPrinter.h"
#include "ToolOptions.h"
#include "os/DebugOutput.h"
#include "sdk/core/DeviceHandle.h"
#include "sdk/transport/HidReportChannel.h"

namespace sdk {
class FormatRequest;
}
namespace machine::sim {
class SimKey;
}

namespace dkformat {

constexpr int kExitFormatted = 0;
constexpr int kExitFormatFailed = 1;
constexpr int kExitBadInput = 2;

// The whole tool on the arguments after the program name.
int RunTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// A parsed command line (not --help).
int RunFormatCommand(const ToolOptions& options, std::ostream& out, std::ostream& err);

// The engine-level options' changes to the request the job built (plain or bootable); options
// left at their defaults change nothing. bootSector is 512 bytes or null.
void AdjustRequest(const ToolOptions& options, const uint8_t* bootSector,
                   sdk::FormatRequest& request);

// One run on the simulated key: its exit status, and whether it wrote to the key's sectors.
struct SimulatedRun {
    int status = kExitFormatFailed;
    bool wrote = false;
};

// How long the key may take to be found and accepted, as the window would wait for it.
constexpr uint32_t kKeyArrivalTimeoutMs = 30000;

using BootSector = std::array<uint8_t, kSectorBytes>;

struct KeySpec;
// The simulated key so described, plugged in and formatted as options say.
SimulatedRun RunOnSimulatedKey(const ToolOptions& options,
                               const std::optional<BootSector>& bootSector,
                               const KeySpec& description,
                               std::ostream& out, std::ostream& err);
// Whether a command wrote to the key's sectors.
bool SectorsWritten(const machine::sim::SimKey& key);

// The pieces of a run that the simulated and the real key share.
// The key as the SDK sees it once accepted: drive root, capacity, firmware and serial.
std::string DescribeKey(const sdk::DeviceHandle& key);
// A text of the application's string table, ending with a line break, without the window's
// "Press OK" instruction.
std::string AppText(int id);
// A device the key watch refused: the application's text on out, the reason on err.
void TellRefusal(const std::string& reason, std::ostream& out, std::ostream& err);
// One run of the job on the key, as the window's Start starts it; its final reports.
std::vector<FinalReport> RunJob(const ToolOptions& options,
                                const std::optional<BootSector>& bootSector,
                                const sdk::DeviceHandle& key, std::ostream& progress);
// The application's text of each final report on out; the exit status of the run.
int TellOutcome(const std::vector<FinalReport>& finals, std::ostream& out);

// Discards the SDK's log lines and its HID report traces unless asked for them; restores both
// channels when the run ends. Asked for, the traces go with the log lines, off the results.
class QuietDebugOutput {
public:
    QuietDebugOutput(bool quiet, std::ostream& err);
    ~QuietDebugOutput();
    QuietDebugOutput(const QuietDebugOutput&) = delete;
    QuietDebugOutput& operator=(const QuietDebugOutput&) = delete;

private:
    bool quiet_;
    os::DebugOutputHook previous_;
    sdk::HidReportTraceSink previousTrace_;
};

}  // namespace dkformat
