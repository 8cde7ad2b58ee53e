#pragma once
// The command line of datakite-format, parsed into what one run needs. Parsing checks every
// value (OptionValues.h) but touches no file: the image and the boot sector file are opened
// when the run starts.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "KeyOptions.h"
#include "OptionValues.h"

namespace dkformat {

// The key's own options (size, geometry, firmware, serial, its states) are KeyOptions.
struct ToolOptions : KeyOptions {
    std::filesystem::path image;
    std::string device;  // a real key: "auto" or its device node
    bool yes = false;    // the confirmation's answer
    std::string label;
    bool reuseLayout = true;
    bool activePartition = false;  // the application's plain format leaves it inactive
    bool writeLabelEntry = true;
    std::optional<CustomGeometry> customGeometry;
    std::optional<std::filesystem::path> bootSector;
    machine::sim::Family family = machine::sim::Family::WinXP;
    // The make-bootable choice.
    bool bootable = false;
    bool verbose = false;  // the SDK's log lines on standard error
    double timeScale = 1.0;
    bool help = false;
    bool version = false;
};

struct ParsedOptions {
    bool ok = false;
    ToolOptions options;
    std::string error;  // when not ok
};

// The arguments after the program name. "--name value" and "--name=value" both work; a later
// option overrides an earlier one. --image is required unless --help or --version is given.
ParsedOptions ParseToolOptions(const std::vector<std::string>& args);

std::string UsageText();

}  // namespace dkformat
