#include "DeviceCommand.h"

#include <iostream>
#include <string>

#include "FailureCause.h"
#include "KeyArrival.h"
#include "bootutility/job/FormatReportTexts.h"
#include "bootutility/job/KeyDrive.h"
#include "machine/linux/DeviceChecks.h"
#include "machine/linux/LinuxMachine.h"
#include "machine/linux/LinuxStorage.h"
#include "os/Clock.h"
#include "os/Process.h"
#include "sdk/core/Facade.h"
#include "sdk/core/ResultCodes.h"

namespace dkformat {

namespace {

namespace job = bootutility::job;
namespace lx = machine::linuxhost;

constexpr int kOneDatakiteText = 25;  // "This utility is designed to work with only one Datakite..."

// The key's drive letter as the SDK knows it; 0 when it has none.
char driveOf(const sdk::DeviceHandle& key) {
    const std::string root = job::FirstRoot(job::KeyRoots(key));
    return root.empty() ? 0 : root[0];
}

// What keeps this run from touching the named device (or, with auto, any Datakite); empty
// when nothing does.
std::string checkBeforeSearch(const ToolOptions& options, lx::LinuxMachine& pc, char& letter) {
    if (options.device != "auto") {
        std::string refusal = lx::refuseDevice(pc.devices(), options.device, letter);
        if (refusal.empty()) refusal = lx::accessProblem(*pc.devices().diskAt(letter));
        return refusal;
    }
    return lx::datakiteAccessProblem(pc.devices());
}

// What must not be formatted, now that the key is known; empty when it may be.
std::string checkKey(lx::LinuxMachine& pc, char letter) {
    const auto disk = pc.devices().diskAt(letter);
    if (!disk) return "the key's disk went away";
    return lx::systemMountOn(*disk);
}

// Why the volume lock failed, if it did: the job's own text names no cause, and the debug
// output that has the line may be quiet.
void tellLockProblem(lx::LinuxMachine& pc, std::ostream& err) {
    const std::string problem = pc.linuxStorage().lockProblem();
    if (!problem.empty()) err << "datakite-format: " << problem << "\n";
}

bool confirmed(const ToolOptions& options, std::ostream& out, std::ostream& err) {
    if (options.yes) return true;
    if (!os::standardInputIsTerminal()) {
        err << "datakite-format: nothing was written: without a terminal to confirm on, give "
               "--yes to format the key\n";
        return false;
    }
    out << "Format it? Everything on it will be lost. [y/N] " << std::flush;
    std::string answer;
    std::getline(std::cin, answer);
    if (answer == "y" || answer == "Y" || answer == "yes") return true;
    err << "datakite-format: not formatted\n";
    return false;
}

}  // namespace

int RunDeviceCommand(const ToolOptions& options, const std::optional<BootSector>& bootSector,
                     std::ostream& out, std::ostream& err) {
    os::setTimeScale(options.timeScale);
    const QuietDebugOutput quiet(!options.verbose, err);
    auto pc = lx::LinuxMachine::install();
    char wanted = 0;
    if (const std::string refusal = checkBeforeSearch(options, *pc, wanted); !refusal.empty()) {
        err << "datakite-format: " << refusal << "\n";
        machine::setCurrent(nullptr);
        return kExitBadInput;
    }
    int status = kExitFormatFailed;
    {
        KeyArrival arrival;
        switch (arrival.WaitForKey(kKeyArrivalTimeoutMs)) {
            case KeyArrival::Arrival::Accepted: break;
            case KeyArrival::Arrival::Refused: TellRefusal(arrival.Reason(), out, err); break;
            case KeyArrival::Arrival::None:
                if (!arrival.Reason().empty()) {
                    TellRefusal(arrival.Reason(), out, err);
                    break;
                }
                out << AppText(job::kNoDeviceText);
                err << "datakite-format: no Datakite was found (waited at most "
                    << kKeyArrivalTimeoutMs / 1000 << " seconds)\n";
                break;
        }
        const sdk::DeviceHandle key = arrival.Handle();
        const char letter = key.Record() ? driveOf(key) : 0;
        if (letter == 0) {
            // refused or not found: told above
        } else if (arrival.KeysSeen() > 1 || lx::datakitesPresent(pc->devices()) > 1) {
            // A second key still settling stops the run as surely as one discovery announced.
            out << AppText(kOneDatakiteText);
        } else if (wanted != 0 && letter != wanted) {
            err << "datakite-format: " << options.device << " is not the Datakite plugged in\n";
            status = kExitBadInput;
        } else if (const std::string problem = checkKey(*pc, letter); !problem.empty()) {
            err << "datakite-format: " << problem << "\n";
            status = kExitBadInput;
        } else {
            out << DescribeKey(key);
            if (confirmed(options, out, err))
                status = TellOutcome(RunJob(options, bootSector, key, err), out);
            else
                status = kExitBadInput;
            if (status != kExitFormatted) {
                FailureFacts facts;
                facts.keyGone = !pc->devices().diskAt(letter);
                out << CauseLine(facts);
                tellLockProblem(*pc, err);
            }
        }
    }
    machine::setCurrent(nullptr);
    return status;
}

}  // namespace dkformat
