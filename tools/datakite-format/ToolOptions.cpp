/*
 * Builds one option table for datakite-format: its own rows followed by the key's shared rows,
 * widened to ToolOptions. The table is built once and run by ParseOptionArgs. ParseToolOptions
 * then adds the one rule that spans options, which is that exactly one of --image and --device is
 * given, unless --help or --version is. UsageText describes the same options for the user.
 */
#include "ToolOptions.h"

namespace dkformat {

namespace {

using Row = OptionRow<ToolOptions>;

// Takes the value to store, so "--no-…" options can clear fields that are on by default.
std::string flag(bool ToolOptions::*member, bool value, ToolOptions& o) {
    o.*member = value;
    return {};
}

// The tool's own options, then the key's (KeyOptions.h).
std::vector<Row> makeOptionTable() {
    std::vector<Row> table = {
        {"--image", true, [](ToolOptions& o, const std::string& v) {
             // "--image=" reaches this point with an empty value and is refused here.
             if (v.empty()) return std::string("image: a file name is needed");
             o.image = v;
             return std::string();
         }},
        {"--device", true, [](ToolOptions& o, const std::string& v) {
             // Stores the text as given, whether it is "auto" or a device node; nothing here tells
             // the two apart.
             if (v.empty()) return std::string("device: auto or a device node is needed");
             o.device = v;
             return std::string();
         }},
        {"--yes", false, [](ToolOptions& o, const std::string&) {
             return flag(&ToolOptions::yes, true, o);
         }},
        {"--label", true, [](ToolOptions& o, const std::string& v) {
             std::string error = CheckLabel(v);
             if (error.empty()) o.label = v;
             return error;
         }},
        {"--no-reuse", false, [](ToolOptions& o, const std::string&) {
             // Reuse of the layout is on by default, and this option turns it off.
             return flag(&ToolOptions::reuseLayout, false, o);
         }},
        {"--active", false, [](ToolOptions& o, const std::string&) {
             return flag(&ToolOptions::activePartition, true, o);
         }},
        {"--no-label-entry", false, [](ToolOptions& o, const std::string&) {
             // Writing the label entry is on by default, and this option turns it off.
             return flag(&ToolOptions::writeLabelEntry, false, o);
         }},
        {"--custom-geometry", true, [](ToolOptions& o, const std::string& v) {
             CustomGeometry geometry;
             std::string error = ParseCustomGeometry(v, geometry);
             if (error.empty()) o.customGeometry = geometry;
             return error;
         }},
        {"--boot-sector", true, [](ToolOptions& o, const std::string& v) {
             if (v.empty()) return std::string("boot sector: a file name is needed");
             o.bootSector = v;
             return std::string();
         }},
        {"--family", true, [](ToolOptions& o, const std::string& v) {
             // Like --device-flags, this writes its field directly, so ParseFamily's rule of
             // setting the output only when valid keeps a bad name from changing it.
             return ParseFamily(v, o.family);
         }},
        {"--bootable", false, [](ToolOptions& o, const std::string&) {
             return flag(&ToolOptions::bootable, true, o);
         }},
        {"--verbose", false, [](ToolOptions& o, const std::string&) {
             return flag(&ToolOptions::verbose, true, o);
         }},
        {"--time-scale", true, [](ToolOptions& o, const std::string& v) {
             return ParseTimeScale(v, o.timeScale);
         }},
        {"--help", false, [](ToolOptions& o, const std::string&) {
             return flag(&ToolOptions::help, true, o);
         }},
        {"--version", false, [](ToolOptions& o, const std::string&) {
             return flag(&ToolOptions::version, true, o);
         }},
    };
    // The key rows come after the tool's own rows. ParseOptionArgs keeps the last row that matches
    // a name, so a repeated name would take the key's row. The wrapper hands a ToolOptions to
    // setters written for KeyOptions.
    for (Row& row : RowsFor<ToolOptions>(KeyOptionRows())) table.push_back(std::move(row));
    return table;
}

}  // namespace

ParsedOptions ParseToolOptions(const std::vector<std::string>& args) {
    // Built on the first call and shared by every later call.
    static const std::vector<Row> table = makeOptionTable();
    ParsedOptions parsed;
    parsed.error = ParseOptionArgs(args, table, parsed.options);
    const ToolOptions& o = parsed.options;
    // The two sides are equal when both are empty or both are set. For example, "--image a.img
    // --device auto" and an empty command line are both refused, while "--help" alone is accepted.
    if (parsed.error.empty() && !o.help && !o.version && o.image.empty() == o.device.empty())
        parsed.error = "either --image FILE or --device auto|/dev/sdX is needed";
    // ok only mirrors the error text, so callers can test either one.
    parsed.ok = parsed.error.empty();
    return parsed;
}

std::string UsageText() {
    // Written by hand, so it has to be kept in step with the table and defaults above: option
    // names, value forms and ranges.
    return R"(Usage: datakite-format --image FILE [options]
  or:  datakite-format --device auto|/dev/sdX [--yes] [--label TEXT] [--bootable]

Formats a simulated Qor Datakite whose storage is the raw disk image FILE, on a simulated PC,
through the application's own format job: the key is found as the window finds it, accepted
or refused by the same checks, formatted with the same preconditions and retries, made a
start-up disk with --bootable, and every outcome is told in the application's own words.

  --image FILE            the key's image; created sparse when missing
  --device auto|/dev/sdX  format a real Datakite on this machine instead: the one plugged
                          in (auto) or the USB disk named; it is shown and confirmed first
  --yes                   answer the confirmation of --device (needed without a terminal)
  --size N                the key's size: bytes (N, NK, NM, NG) or sectors (Ns);
                          default: the existing image's size (a longer image keeps its
                          length; the key is its first N sectors)
  --geometry C/H/S        what the key reports in MODE SENSE; 0/0/0 reports zeros;
                          default: 16 heads, 63 sectors per track, cylinders from the size
  --firmware X.YY         the key's firmware version (default 4.30)
  --serial TEXT           the key's serial number, up to 16 characters
  --label TEXT            the volume label, up to 11 characters of code page 850, none of
                          * " : ; | \ / = + ? > < [ ] . , (default: none)
  --bootable              make the key a start-up disk (the window's check box)
  --write-protected       the key's write protection is on
  --private-zone-open     the key's private zone is open
  --device-flags N        the flags the key's device status reports (0-15; read from
                          firmware 4.30 on; 2 or 3 forbid a format)
  --no-reuse              write new records even where the key's own ones would do
  --active                mark the partition active (a start-up disk always is)
  --no-label-entry        the engine writes no volume label entry in the root directory
  --custom-geometry H/S   heads and sectors per track for the layout
  --boot-sector FILE      a 512-byte FAT boot sector (jump, parameter block, 55 AA) to
                          use instead of the job's own
  --family NAME           the simulated PC's Windows: 98, 98se, me, nt4, 2000sp2, 2000,
                          xp (default)
  --verbose               show the SDK's and the job's log lines
  --time-scale F          run the simulated PC's clock at F times real time (0.001-1;
                          tests use 0.01 so that the key's waits take milliseconds)
  --help                  show this text
  --version               show the program's version

Exit status: 0 formatted, 1 the key was refused or not formatted, 2 bad options or files.
)";
}

}  // namespace dkformat
