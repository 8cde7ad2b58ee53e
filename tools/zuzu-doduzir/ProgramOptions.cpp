/*
 * Decides from the arguments alone whether the window runs. An empty list returns no status, so
 * the window runs. Exactly "--help" or exactly "--version" prints to out and returns 0. Anything
 * else prints a reason and the usage to err and returns 2.
 */
#include "ProgramOptions.h"

#include "ProgramVersion.h"

namespace zdapp {

namespace {

constexpr const char* kUsage = R"(usage: zuzu-doduzir [--help | --version]

Formats a Qor Datakite plugged into this computer. The window shows the key's drive, capacity
and firmware; Start formats it, as a plain key or as a start-up disk.

The key's SCSI generic and HID nodes must be open to this user: install the Datakite's udev
rule (70-datakite.rules) into /etc/udev/rules.d/ and plug the key in again, or run as root.

  --help      this text
  --version   the program's version
)";

bool known(const std::string& arg) { return arg == "--help" || arg == "--version"; }

// What is wrong with a command line that is not one known option alone.
std::string mistake(const std::vector<std::string>& args) {
    // Names the first argument that is not a known option. If every argument is known, as in
    // "--help --version" or "--help --help", the mistake is their number.
    for (const std::string& arg : args) {
        if (known(arg)) continue;
        return (arg.starts_with("-") ? "unknown option \"" : "unexpected \"") + arg + "\"";
    }
    return "one option at a time";
}

}  // namespace

std::optional<int> AnswerOptions(const std::vector<std::string>& args, std::ostream& out,
                                 std::ostream& err) {
    if (args.empty()) return std::nullopt;
    // Whole-vector comparison, so "--help" counts only when it is the sole argument.
    if (args == std::vector<std::string>{"--help"}) {
        out << kUsage;
        return 0;
    }
    if (args == std::vector<std::string>{"--version"}) {
        out << zdversion::VersionText("zuzu-doduzir");
        return 0;
    }
    err << "zuzu-doduzir: " << mistake(args) << "\n" << kUsage;
    return 2;
}

}  // namespace zdapp
