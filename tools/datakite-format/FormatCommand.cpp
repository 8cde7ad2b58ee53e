/*
 * Takes one datakite-format run from its arguments to an exit status. RunTool handles help and
 * version. RunFormatCommand then loads the boot sector file and either hands a named device to
 * RunDeviceCommand or sizes a simulated key for RunOnSimulatedKey. Both paths share DescribeKey,
 * RunJob and TellOutcome: the key is described, the format job runs with AdjustRequest applying
 * the engine-level options, and each final report becomes an application text. QuietDebugOutput
 * wraps each run, so SDK log lines and HID traces reach err only when verbose.
 */
#include "FormatCommand.h"

#include "DeviceCommand.h"

#include <array>
#include <fstream>
#include <optional>
#include <system_error>

#include "BootSectorCheck.h"
#include "FailureCause.h"
#include "ProgramVersion.h"
#include "ReportPrinter.h"
#include "SimulatedDatakite.h"
#include "VolumeSummary.h"
#include "bootutility/job/BootFormatJob.h"
#include "bootutility/job/FormatReportTexts.h"
#include "bootutility/job/KeyDrive.h"
#include "machine/sim/key/ScsiTypes.h"
#include "machine/sim/key/SimKey.h"
#include "os/Clock.h"
#include "os/DebugOutput.h"
#include "sdk/core/DeviceHandle.h"
#include "sdk/core/DeviceRecord.h"
#include "sdk/core/Facade.h"
#include "sdk/transport/DeviceQueries.h"
#include "sdk/core/ResultCodes.h"
#include "sdk/format/FormatRequest.h"
#include "sdk/transport/HidReportChannel.h"
#include "toollib/LangString.h"

namespace dkformat {

namespace {

namespace fs = std::filesystem;
namespace job = bootutility::job;

std::string quoted(const fs::path& path) { return "\"" + path.string() + "\""; }

}  // namespace

// The key as the SDK sees it once accepted: drive root, capacity, firmware and serial.
std::string DescribeKey(const sdk::DeviceHandle& key) {
    // Uses the first drive root of the key, or an empty string when it has none. The capacity and
    // firmware queries may each fail; a failure is printed as unknown and does not stop the line.
    const std::string root = job::FirstRoot(job::KeyRoots(key));
    uint64_t bytes = 0;
    const bool sized = sdk::GetCapacity(key, &bytes) == sdk::kResultSuccess;
    // The firmware text goes into a 16-byte buffer, and the call is given its length. A failed
    // query clears the buffer, so the line says unknown.
    char firmware[16] = {};
    uint32_t firmwareLength = sizeof firmware;
    if (sdk::GetFirmwareVersion(key, firmware, &firmwareLength) != sdk::kResultSuccess)
        firmware[0] = '\0';
    std::string line = "datakite-format: key ";
    line += root.empty() ? std::string("(no drive)") : root;
    line += sized ? ", " + std::to_string(bytes) + " bytes" : std::string(", capacity unknown");
    line += ", firmware ";
    line += firmware[0] != '\0' ? firmware : "unknown";
    line += ", serial " + key.Record()->Serial() + "\n";
    return line;
}

namespace {

// Returns an empty string only once the file is exactly 512 bytes, has been read whole into sector
// and is accepted by CheckBootSector; otherwise it returns a message naming the file. The
// existence, type and size tests come first so that each failure gets its own wording.
std::string loadBootSector(const fs::path& file, BootSector& sector) {
    const std::string what = "boot sector file " + quoted(file) + ": ";
    std::error_code ec;
    if (!fs::exists(file, ec)) return what + "no such file";
    if (!fs::is_regular_file(file, ec)) return what + "not a regular file";
    // On failure, file_size sets ec and returns a value that is no real size, so ec is tested
    // before the size is compared.
    const uintmax_t size = fs::file_size(file, ec);
    if (ec) return what + ec.message();
    if (size != kSectorBytes) {
        return what + "holds " + std::to_string(size) + " bytes, a boot sector 512";
    }
    std::ifstream in(file, std::ios::binary);
    in.read(reinterpret_cast<char*>(sector.data()), kSectorBytes);
    if (!in || in.gcount() != kSectorBytes) return what + "cannot be read";
    const std::string fault = CheckBootSector(sector);
    return fault.empty() ? fault : what + "is no FAT boot sector: it " + fault;
}

}  // namespace

// When quiet, the SDK's debug lines go to a hook that drops them, and the replaced hook is kept.
// The HID trace sink is always replaced; it writes to err only when not quiet. err is captured by
// reference, so the stream must outlive this object.
QuietDebugOutput::QuietDebugOutput(bool quiet, std::ostream& err) : quiet_(quiet) {
    if (quiet_) previous_ = os::setDebugOutputHook([](std::string_view) {});
    previousTrace_ = sdk::SetHidReportTrace([quiet, &err](std::string_view text) {
        if (!quiet) err << text;
    });
}

// Restores what the constructor replaced: the debug hook only if it was swapped, and the trace
// sink always.
QuietDebugOutput::~QuietDebugOutput() {
    if (quiet_) os::setDebugOutputHook(previous_);
    sdk::SetHidReportTrace(previousTrace_);
}

// A text of the application's string table, ending with a line break. A terminal has no OK
// button: the window's closing instruction is left out.
std::string AppText(int id) {
    std::string text;
    // A missing string becomes "string <id>", so the output still names which text was meant.
    if (!toollib::LoadLangString(text, id, kTextLanguage)) text = "string " + std::to_string(id);
    // Only the first occurrence of each OK instruction is removed.
    for (const char* button : {" Press OK to terminate.", "\nClick OK to terminate."}) {
        if (const size_t at = text.find(button); at != std::string::npos)
            text.erase(at, std::string(button).size());
    }
    // The closing line break is added only when missing, so a text that already ends in one gains
    // no blank line.
    if (text.empty() || text.back() != '\n') text += '\n';
    return text;
}

void TellRefusal(const std::string& reason, std::ostream& out, std::ostream& err) {
    out << AppText(job::kUnsupportedKeyText);
    err << "datakite-format: a device was found, but it is not a supported Datakite: " << reason
        << "\n";
}

// Sets up the application's format job on the key with the label, the bootable choice and the
// printer as report sink. It then starts the job and blocks in Wait until the job ends. The
// printer writes progress to progress and collects the final reports that are returned.
std::vector<FinalReport> RunJob(const ToolOptions& options,
                                const std::optional<BootSector>& bootSector,
                                const sdk::DeviceHandle& key, std::ostream& progress) {
    ReportPrinter printer(progress);
    job::CBootFormatJob formatJob;
    formatJob.SetLabel(options.label);
    formatJob.SetKey(key);
    formatJob.SetReportSink(&printer);
    formatJob.SetBootable(options.bootable ? 1 : 0);
    // The lambda holds a raw pointer into the caller's boot sector and a reference to options.
    // Both stay valid because Wait returns before RunJob does.
    const uint8_t* record = bootSector ? bootSector->data() : nullptr;
    formatJob.SetRequestAdjuster([&options, record](sdk::FormatRequest& request) {
        AdjustRequest(options, record, request);
    });
    // Without a thread the run never began: a run that could not format, as the window says.
    if (!formatJob.Start()) return {FinalReport{false, job::kFormatErrorGeneral}};
    formatJob.Wait();
    return printer.Finals();
}

int TellOutcome(const std::vector<FinalReport>& finals, std::ostream& out) {
    // Every final report is printed, even if more than one arrives. Only a single successful
    // report gives exit status 0.
    for (const FinalReport& report : finals) {
        out << AppText(report.done ? job::kFormatDoneText
                                   : job::TextOfFormatError(report.errorCode).text);
    }
    // A run has one outcome, and the exit status is that outcome's.
    return finals.size() == 1 && finals.front().done ? kExitFormatted : kExitFormatFailed;
}

// Bad arguments exit with 2 and a hint. --help and --version print and exit with 0 before any
// other check.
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
    if (parsed.options.version) {
        out << zdversion::VersionText("datakite-format");
        return kExitFormatted;
    }
    return RunFormatCommand(parsed.options, out, err);
}

// Each option touches the request only when it differs from its default, so a default run keeps
// the job's own request. The active partition is only ever set, and layout reuse and the label
// entry are only ever switched off.
void AdjustRequest(const ToolOptions& options, const uint8_t* bootSector,
                   sdk::FormatRequest& request) {
    if (options.activePartition) request.SetActivePartition(1);
    if (!options.reuseLayout) request.SetReuseLayout(0);
    if (!options.writeLabelEntry) request.SetWriteLabelEntry(0);
    if (options.customGeometry) {
        request.SetGeometry(options.customGeometry->heads, options.customGeometry->sectorsPerTrack);
    }
    if (bootSector != nullptr) request.SetBootSector(bootSector);
}

// The boot sector is loaded for both paths. Sizing the image concerns only the simulated key, so a
// device run leaves before ResolveSectors. When no geometry is given, the key description falls
// back to DefaultGeometry for the resolved size.
int RunFormatCommand(const ToolOptions& options, std::ostream& out, std::ostream& err) {
    // Every file is checked before the image is made, so bad input leaves nothing behind.
    std::optional<BootSector> bootSector;
    KeySpec spec;
    std::string error;
    if (options.bootSector) error = loadBootSector(*options.bootSector, bootSector.emplace());
    if (error.empty() && !options.device.empty())
        return RunDeviceCommand(options, bootSector, out, err);
    if (error.empty()) error = ResolveSectors(options, options.image, spec.sectors);
    if (!error.empty()) {
        err << "datakite-format: " << error << "\n";
        return kExitBadInput;
    }
    spec.image = options.image;
    spec.geometry = options.geometry.value_or(DefaultGeometry(spec.sectors));
    spec.firmware = options.firmware;
    spec.serial = options.serial;
    spec.family = options.family;
    spec.writeProtected = options.writeProtected;
    spec.privateZoneOpen = options.privateZoneOpen;
    spec.deviceFlags = options.deviceFlags;

    os::setTimeScale(options.timeScale);
    std::error_code ec;
    // Whether the image existed is recorded before the run, since the run may create it; the
    // removal below must spare a file that was already there.
    const bool imageExisted = fs::exists(options.image, ec);
    const SimulatedRun run = RunOnSimulatedKey(options, bootSector, spec, out, err);
    // A run refused before any write leaves no image behind that it made itself.
    if (run.status != kExitFormatted && !run.wrote && !imageExisted) fs::remove(options.image, ec);
    return run.status;
}

// Creates the simulated key, waits for it to be found and accepted, and then describes, formats
// and reports it. A refusal or timeout returns without writing. A failed job returns whether any
// sector write succeeded, so the caller knows whether the image holds its writes.
SimulatedRun RunOnSimulatedKey(const ToolOptions& options,
                               const std::optional<BootSector>& bootSector,
                               const KeySpec& description, std::ostream& out, std::ostream& err) {
    const QuietDebugOutput quiet(!options.verbose, err);
    std::string error;
    const auto key = SimulatedDatakite::Create(description, error);
    if (!key) {
        err << "datakite-format: " << error << "\n";
        return {kExitBadInput, false};
    }
    // With no arrival, a recorded reason is still told as a refusal; only when there is no reason
    // is the key reported as not found.
    switch (key->WaitForKey(kKeyArrivalTimeoutMs)) {
        case SimulatedDatakite::Arrival::Accepted: break;
        case SimulatedDatakite::Arrival::Refused:
            TellRefusal(key->Reason(), out, err);
            return {kExitFormatFailed, false};
        case SimulatedDatakite::Arrival::None:
            if (!key->Reason().empty()) {
                TellRefusal(key->Reason(), out, err);
                return {kExitFormatFailed, false};
            }
            out << AppText(job::kNoDeviceText);
            err << "datakite-format: no key was found (waited at most "
                << kKeyArrivalTimeoutMs / 1000 << " seconds)\n";
            return {kExitFormatFailed, false};
    }
    out << DescribeKey(key->Handle());
    const std::vector<FinalReport> finals = RunJob(options, bootSector, key->Handle(), err);
    // The cause line follows the application's texts. wrote is read from the key's command log
    // rather than assumed.
    if (TellOutcome(finals, out) != kExitFormatted) {
        out << CauseLine(FactsOfSimulatedRun(*key, description, options));
        return {kExitFormatFailed, SectorsWritten(key->Key())};
    }
    out << "datakite-format: formatted " << SimulatedDatakite::kDriveLetter << ": "
        << DescribeVolume(*key->Key().storage()) << "\n";
    return {kExitFormatted, true};
}

// Scans the key's command log for a WRITE(10) that completed well. Failed writes and other
// commands do not count.
bool SectorsWritten(const machine::sim::SimKey& key) {
    for (const machine::sim::LoggedCommand& command : key.commandLog())
        if (command.opcode() == machine::sim::scsi::kWrite10 && command.result.good()) return true;
    return false;
}

}  // namespace dkformat
