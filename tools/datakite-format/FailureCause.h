#pragma once
// What the tool knows about a failed run that the application's text does not say: the key's
// image too small for a FAT volume, the disk under the image full, or the key gone. One line,
// printed after the application's text.
#include <cstdint>
#include <string>

#include "SimulatedDatakite.h"
#include "ToolOptions.h"

namespace dkformat {

struct FailureFacts {
    bool tooSmall = false;  // the key cannot hold its partition with one cluster
    int writeError = 0;     // errno of a write the image file refused
    bool keyGone = false;   // the key left during the run
};

// The cause's line ("datakite-format: cause: ...\n"); empty when nothing is known.
std::string CauseLine(const FailureFacts& facts);

// What is known after a failed run on the simulated key.
FailureFacts FactsOfSimulatedRun(SimulatedDatakite& key, const KeySpec& described,
                                 const ToolOptions& options);

// Whether the simulated key, with the run's geometry, leaves room for a FAT volume after its
// first track, as the engine reckons it.
bool HoldsFatVolume(const KeySpec& key, const ToolOptions& options);

}  // namespace dkformat
