#include "ToolOptions.h"

#include <functional>
#include <string_view>

namespace dkformat {

namespace {

using Setter = std::function<std::string(ToolOptions&, const std::string&)>;

struct OptionSpec {
    std::string_view name;
    bool takesValue;
    Setter set;  // answers an error text, empty when the value is good
};

std::string flag(bool ToolOptions::*member, bool value, ToolOptions& o) {
    o.*member = value;
    return {};
}

// Every option, in the order the usage text lists them. A later front end adds its own rows.
const std::vector<OptionSpec>& optionTable() {
    static const std::vector<OptionSpec> table = {
        {"--image", true, [](ToolOptions& o, const std::string& v) {
             if (v.empty()) return std::string("image: a file name is needed");
             o.image = v;
             return std::string();
         }},
        {"--size", true, [](ToolOptions& o, const std::string& v) {
             uint32_t sectors = 0;
             std::string error = ParseSize(v, sectors);
             if (error.empty()) o.sectors = sectors;
             return error;
         }},
        {"--geometry", true, [](ToolOptions& o, const std::string& v) {
             machine::sim::KeyGeometry geometry;
             std::string error = ParseKeyGeometry(v, geometry);
             if (error.empty()) o.geometry = geometry;
             return error;
         }},
        {"--firmware", true, [](ToolOptions& o, const std::string& v) {
             std::string error = CheckFirmware(v);
             if (error.empty()) o.firmware = v;
             return error;
         }},
        {"--serial", true, [](ToolOptions& o, const std::string& v) {
             std::string error = CheckSerial(v);
             if (error.empty()) o.serial = v;
             return error;
         }},
        {"--label", true, [](ToolOptions& o, const std::string& v) {
             std::string error = CheckLabel(v);
             if (error.empty()) o.label = v;
             return error;
         }},
        {"--no-reuse", false, [](ToolOptions& o, const std::string&) {
             return flag(&ToolOptions::reuseLayout, false, o);
         }},
        {"--active", false, [](ToolOptions& o, const std::string&) {
             return flag(&ToolOptions::activePartition, true, o);
         }},
        {"--no-label-entry", false, [](ToolOptions& o, const std::string&) {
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
             return ParseFamily(v, o.family);
         }},
        {"--bootable", false, [](ToolOptions& o, const std::string&) {
             return flag(&ToolOptions::bootable, true, o);
         }},
        {"--write-protected", false, [](ToolOptions& o, const std::string&) {
             return flag(&ToolOptions::writeProtected, true, o);
         }},
        {"--private-zone-open", false, [](ToolOptions& o, const std::string&) {
             return flag(&ToolOptions::privateZoneOpen, true, o);
         }},
        {"--device-flags", true, [](ToolOptions& o, const std::string& v) {
             return ParseDeviceFlags(v, o.deviceFlags);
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
    };
    return table;
}

const OptionSpec* findOption(std::string_view name) {
    for (const OptionSpec& spec : optionTable()) {
        if (spec.name == name) return &spec;
    }
    return nullptr;
}

}  // namespace

ParsedOptions ParseToolOptions(const std::vector<std::string>& args) {
    ParsedOptions parsed;
    auto fail = [&parsed](std::string error) {
        parsed.error = std::move(error);
        return parsed;
    };
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const size_t equals = arg.find('=');
        const std::string name = arg.substr(0, equals);
        const OptionSpec* spec = arg.rfind("--", 0) == 0 ? findOption(name) : nullptr;
        if (spec == nullptr) return fail("unknown option \"" + arg + "\"");
        std::string value;
        if (equals != std::string::npos) {
            if (!spec->takesValue) return fail(name + " takes no value");
            value = arg.substr(equals + 1);
        } else if (spec->takesValue) {
            if (i + 1 == args.size()) return fail(name + " needs a value");
            value = args[++i];
        }
        if (std::string error = spec->set(parsed.options, value); !error.empty()) {
            return fail(error);
        }
    }
    if (!parsed.options.help && parsed.options.image.empty()) {
        return fail("--image FILE is needed");
    }
    parsed.ok = true;
    return parsed;
}

std::string UsageText() {
    return R"(usage: datakite-format --image FILE [options]

Formats a simulated Qor Datakite whose storage is the raw disk image FILE, on a simulated PC,
through the application's own format job: the key is found as the window finds it, accepted
or refused by the same checks, formatted with the same preconditions and retries, made a
start-up disk with --bootable, and every outcome is told in the application's own words.

  --image FILE            the key's image; created sparse when missing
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

Exit status: 0 formatted, 1 the key was refused or not formatted, 2 bad options or files.
)";
}

}  // namespace dkformat
