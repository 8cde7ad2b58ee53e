#pragma once
// A HID report descriptor read into the capabilities the platform's parser reports: the first
// top-level collection's usage, the report lengths (the longest report of each type, its report
// identifier byte included, which is there even when the device uses none), the link
// collections, and one value capability per main item whose fields are values (not constants,
// not one-bit buttons). A value item named by a usage range counts a data index per usage of
// the range; one named by single usages counts one per usage. Button items count their data
// indices and button capabilities the same way.
#include <cstdint>
#include <optional>
#include <span>

#include "machine/HidCapabilities.h"

namespace machine::linuxhost {

// None when the descriptor is malformed (an item running past the end, a collection left open
// or closed twice, a pop without push).
std::optional<HidCapabilities> parseReportDescriptor(std::span<const uint8_t> descriptor);

}  // namespace machine::linuxhost
