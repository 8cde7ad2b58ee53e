#pragma once
// What the QEMU tests of the boot code share: the embedded resources, the test fixtures, the
// key layouts our format engine produces, and a booted machine with its screen at hand.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "KeyImage.h"
#include "boot/harness/QemuMachine.h"

namespace zdtest {

std::vector<uint8_t> resourceBytes(const char* type, uint32_t id);
// A fixture assembled from tests/boot/fixtures ("iosys", "probe").
std::vector<uint8_t> fixtureBytes(const std::string& name);

// Keys as our engine lays them out (start sector = sectors per track; heads from the
// geometry fallback or as reported; FAT type, cluster size and partition type from its tables).
KeyLayout key64MiB();        // FAT16, 4 sectors per cluster, 6 heads, at 63, type 06h
KeyLayout key8MiB();         // FAT12, 8 sectors per cluster, 6 heads, at 63, type 01h
KeyLayout key4MiB();         // FAT12, 4 sectors per cluster, 16 heads, at 63, type 01h
KeyLayout key16MiB();        // FAT16, 1 sector per cluster, 6 heads, at 63, type 04h
KeyLayout key32MiB6x32();    // the 6-head/32-sector override: FAT16, 2 per cluster, at 32, 04h
KeyLayout key1GiB();         // FAT16, 32 sectors per cluster, 255 heads, at 63, type 0Eh

// A copy of a loader that finds no BIOS disk extensions: the PCs of these tests all offer
// them, so the signature the loader expects back from INT 13h AH=41h (AA55h) is changed.
// Fails the test unless the loader compares it exactly once.
std::vector<uint8_t> withoutExtensions(std::vector<uint8_t> loader);

// Fills the first clusters with three files and deletes the middle one, so that the next
// file copied in starts in that hole and continues after the third: a fragmented file.
::testing::AssertionResult leaveHole(KeyImage& image, const KeyLayout& layout);
// mtools' view of a file's clusters, "<3> <5-9>" for a file in two pieces.
std::string clusterRuns(const KeyImage& image, const std::string& name);

// Boots `image` and waits for `text`; the machine stays up for more.
std::unique_ptr<QemuMachine> bootUntil(const KeyImage& image, BootDevice device,
                                       const std::string& text);

const char* deviceName(BootDevice device);

}  // namespace zdtest
