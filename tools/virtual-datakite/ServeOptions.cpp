/*
 * Turns the arguments after the program name into ServeOptions by way of a table of rows. Each row
 * holds an option name, whether the option takes a value, and a setter that returns an empty
 * string on success or an error message. The rows for the key's own settings come from dkformat
 * and are appended after the server's own rows. ParseServeOptions builds the table once, hands the
 * arguments to dkformat::ParseOptionArgs, and then insists on --socket and --image.
 */
#include "ServeOptions.h"

namespace vdk {

namespace {

using dkformat::DecimalNumber;
using dkformat::OptionRow;
using dkformat::Quoted;
using Row = OptionRow<ServeOptions>;

// An empty value is refused. The target is assigned only when the value passes, so a rejected
// value leaves the earlier path in place.
std::string path(std::filesystem::path& target, const char* what, const std::string& v) {
    if (v.empty()) return std::string(what) + ": a file name is needed";
    target = v;
    return {};
}

// Accepts only what DecimalNumber takes with UINT32_MAX as its limit, so the cast below cannot
// narrow. On failure the message names the field and quotes the value, for example "not-ready
// time" followed by Quoted("2s").
std::string count(uint32_t& target, const char* what, const std::string& v) {
    const auto n = DecimalNumber(v, UINT32_MAX);
    if (!n) return std::string(what) + " " + Quoted(v) + ": expected a whole number";
    target = static_cast<uint32_t>(*n);
    return {};
}

std::vector<Row> makeOptionTable() {
    std::vector<Row> table = {
        {"--socket", true, [](ServeOptions& o, const std::string& v) {
             return path(o.socket, "socket", v);
         }},
        {"--image", true, [](ServeOptions& o, const std::string& v) {
             return path(o.image, "image", v);
         }},
        {"--command-log", true, [](ServeOptions& o, const std::string& v) {
             return path(o.commandLog, "command log", v);
         }},
        {"--not-ready-ms", true, [](ServeOptions& o, const std::string& v) {
             return count(o.notReadyMs, "not-ready time", v);
         }},
        {"--fail-write-at", true, [](ServeOptions& o, const std::string& v) {
             // The LBA is parsed into a local so that a bad value is never pushed. Each valid
             // occurrence appends one entry, so giving the option twice, or giving the same LBA
             // twice, adds that many entries.
             uint32_t lba = 0;
             std::string error = count(lba, "LBA", v);
             if (error.empty()) o.failWritesAt.push_back(lba);
             return error;
         }},
        {"--vanish-at-write", true, [](ServeOptions& o, const std::string& v) {
             // A value of 0 is accepted and keeps the default, which the header defines as never.
             return count(o.vanishAtWrite, "write number", v);
         }},
        {"--help", false, [](ServeOptions& o, const std::string&) {
             o.help = true;
             return std::string();
         }},
        {"--version", false, [](ServeOptions& o, const std::string&) {
             o.version = true;
             return std::string();
         }},
    };
    // The key's shared option rows are adapted to ServeOptions, which derives from KeyOptions, so
    // the key's options read exactly as datakite-format reads them.
    for (Row& row : dkformat::RowsFor<ServeOptions>(dkformat::KeyOptionRows())) {
        table.push_back(std::move(row));
    }
    return table;
}

}  // namespace

ParsedServeOptions ParseServeOptions(const std::vector<std::string>& args) {
    // A function-local static: the table is built on the first call and reused on every later
    // call.
    static const std::vector<Row> table = makeOptionTable();
    ParsedServeOptions parsed;
    parsed.error = dkformat::ParseOptionArgs(args, table, parsed.options);
    // The required options are not checked when --help or --version is given, so either one works
    // on its own. When both are missing, only --socket is reported.
    if (parsed.error.empty() && !parsed.options.help && !parsed.options.version) {
        if (parsed.options.socket.empty()) parsed.error = "--socket PATH is needed";
        else if (parsed.options.image.empty()) parsed.error = "--image FILE is needed";
    }
    // ok is derived from the error alone, so callers can test either one.
    parsed.ok = parsed.error.empty();
    return parsed;
}

std::string ServeUsageText() {
    // This text only describes the options; the table above decides what is actually accepted.
    return R"(Usage: virtual-datakite --socket PATH --image FILE [options]

Serves one simulated Qor Datakite to an emulator over usbredir: it listens on the unix socket
PATH, the emulator connects (-device usb-redir,chardev=ID -chardev socket,id=ID,path=PATH),
and the guest sees a USB key with its mass-storage and HID interfaces, answering every command
as the simulated PC's key does. Its storage is the raw disk image FILE. The program ends, with
status 0, when the emulator closes the connection.

  --socket PATH           where to listen (a stale socket there is removed)
  --image FILE            the key's image; created sparse when missing
  --size N                the key's size: bytes (N, NK, NM, NG) or sectors (Ns);
                          default: the existing image's size
  --geometry C/H/S        what the key reports in MODE SENSE; 0/0/0 reports zeros;
                          default: 16 heads, 63 sectors per track, cylinders from the size
  --firmware X.YY         the key's firmware version (default 4.30)
  --serial TEXT           the key's serial number, up to 16 characters
  --write-protected       the key's write protection is on
  --private-zone-open     the key's private zone is open
  --device-flags N        the flags the key's device status reports (0-15)
  --not-ready-ms N        how long the key is not ready after FormatDone (default 1000)
  --fail-write-at LBA     every WRITE touching LBA fails (may be given more than once)
  --vanish-at-write N     the key is pulled out during the Nth WRITE(10) it gets (the first
                          half of its sectors reach the image)
  --command-log FILE      one line per command served (see CommandLogFile.h)
  --help                  show this text
  --version               show the program's version

Signals: SIGUSR1 pulls the key out, SIGUSR2 plugs it back in; SIGTERM and SIGINT end the
program (status 0).
Exit status: 0 the emulator went away (or a signal ended it), 1 the socket failed, 2 bad
options or files.
)";
}

}  // namespace vdk
