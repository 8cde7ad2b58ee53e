#pragma once
// The command line of virtual-datakite: where to listen, the key's image, the key's own options
// exactly as datakite-format reads them (KeyOptions.h), and the faults to play.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "KeyOptions.h"

namespace vdk {

struct ServeOptions : dkformat::KeyOptions {
    std::filesystem::path socket;
    std::filesystem::path image;
    std::filesystem::path commandLog;  // empty: none
    uint32_t notReadyMs = 1000;         // after FormatDone
    std::vector<uint32_t> failWritesAt;
    uint32_t vanishAtWrite = 0;         // 0: never
    bool help = false;
    bool version = false;
};

struct ParsedServeOptions {
    bool ok = false;
    ServeOptions options;
    std::string error;
};

// The arguments after the program name; --socket and --image are required unless --help or
// --version.
ParsedServeOptions ParseServeOptions(const std::vector<std::string>& args);

std::string ServeUsageText();

}  // namespace vdk
