#pragma once
// datakite-format --device: a real Datakite on this Linux machine, found and accepted as the
// window finds it (the real machine under the SDK), checked before anything is written (a USB
// disk holding no part of the system, reachable by this user), shown and confirmed, and
// formatted by the application's format job.
#include <optional>
#include <ostream>

#include "FormatCommand.h"

namespace dkformat {

int RunDeviceCommand(const ToolOptions& options, const std::optional<BootSector>& bootSector,
                     std::ostream& out, std::ostream& err);

}  // namespace dkformat
