#pragma once
// One run of datakite-format: the simulated key set up from the options and plugged in, taken as
// the window takes it (a device listener and the acceptance checks), formatted by the
// application's format job, whose request the engine-level options adjust; progress on `err`,
// the application's texts for every outcome and one result line on `out`.
#include <ostream>
#include <string>
#include <vector>

#include "ToolOptions.h"

namespace sdk {
class FormatRequest;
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

}  // namespace dkformat
