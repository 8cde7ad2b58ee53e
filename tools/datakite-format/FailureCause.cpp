/*
 * Turns what is known about a failed run into one cause line. The facts are tested in a fixed
 * order, and the first one that holds names the cause. For the simulated key, the facts come from
 * the key's write error, from whether the key is still present, and from rerunning the engine's
 * FAT layout on the key's size and geometry.
 */
#include "FailureCause.h"

#include <cerrno>
#include <cstring>

#include "machine/sim/key/SimKey.h"
#include "sdk/format/VolumeGeometry.h"

namespace dkformat {

namespace {

// What the engine takes for a key that reports no geometry.
constexpr uint8_t kFallbackSectorsPerTrack = 63;

std::string cause(const FailureFacts& facts) {
    // The key going away explains a refused write too: it comes first.
    if (facts.keyGone) return "the key went away during the format";
    if (facts.tooSmall) return "the image is too small to hold a FAT volume";
    if (facts.writeError == ENOSPC) return "the disk that holds the image is full";
    if (facts.writeError != 0)
        return std::string("the image could not be written: ") + std::strerror(facts.writeError);
    return {};
}

}  // namespace

std::string CauseLine(const FailureFacts& facts) {
    const std::string text = cause(facts);
    return text.empty() ? text : "datakite-format: cause: " + text + "\n";
}

FailureFacts FactsOfSimulatedRun(SimulatedDatakite& key, const KeySpec& described,
                                 const ToolOptions& options) {
    return {!HoldsFatVolume(described, options), key.WriteError(), key.Key().isGone()};
}

bool HoldsFatVolume(const KeySpec& key, const ToolOptions& options) {
    const machine::sim::KeyGeometry& reported = key.geometry;
    uint32_t start = reported.sectorsPerTrack;
    uint32_t heads = reported.heads;
    // Any zero field counts as no geometry. The first track is then taken as 63 sectors, and the
    // heads come from half the sector count.
    if (reported.sectorsPerTrack == 0 || reported.heads == 0 || reported.cylinders == 0) {
        start = kFallbackSectorsPerTrack;
        heads = sdk::FallbackHeads(key.sectors / 2);
    }
    // A custom geometry from the command line wins over both.
    if (options.customGeometry) {
        start = options.customGeometry->sectorsPerTrack;
        heads = options.customGeometry->heads;
    }
    // The volume starts after the first track, so a key of 63 sectors with 63 per track leaves
    // nothing and fails here.
    if (key.sectors <= start || key.sectors < heads) return false;
    sdk::VolumeGeometry geometry;
    return sdk::ComputeFatLayout(key.sectors - start, geometry);
}

}  // namespace dkformat
