#pragma once
// One run of datakite-format: the simulated key set up from the options, a FormatRequest filled
// as the application's plain format fills it, Format through the "Advanced API" holder, progress
// on `err`, one result line on `out`.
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

// The request the options describe: the application's defaults with the partition inactive and
// the label set, then the options' changes (no label entry without a label). bootSector is 512
// bytes or null.
void FillRequest(const ToolOptions& options, const uint8_t* bootSector,
                 sdk::FormatRequest& request);

// What an SDK result code means, for the result line.
std::string DescribeResult(uint32_t result);

}  // namespace dkformat
