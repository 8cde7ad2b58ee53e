#pragma once
// The values of the options that describe a simulated key (its size, geometry, firmware,
// serial and device flags), each parsed or checked on its own, and the small text helpers the
// other option values share. Every function answers an error text, empty when the value is
// good; outputs are set only then. Free of the application's layers, so that every tool that
// serves a simulated key reads the same values the same way.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "machine/sim/key/KeySettings.h"

namespace dkformat {

constexpr uint32_t kSectorBytes = 512;

// Bytes ("1048576"), with a binary suffix K, M or G ("64M"), or sectors with s ("250000s"):
// a whole number of sectors, at least one and at most 2^32 - 1.
std::string ParseSize(std::string_view text, uint32_t& sectors);

// "C/H/S" as the key's MODE SENSE reports it: cylinders 0-65535, heads and sectors per track
// 0-255. Zeros are allowed: a key may report them.
std::string ParseKeyGeometry(std::string_view text, machine::sim::KeyGeometry& geometry);

// "X.YY", optionally followed by one letter ("4.30", "2.51", "4.30A").
std::string CheckFirmware(std::string_view text);

// 1 to 16 printable ASCII characters without blanks.
std::string CheckSerial(std::string_view text);

// 0 to 15, the flags GetDeviceFlags reports (3: state 1, 2: state 2, 4 and 8: the two status
// bytes); bit 0 alone is no state a key reports.
std::string ParseDeviceFlags(std::string_view text, uint32_t& flags);

// A decimal number of at most `max`; none for anything else (signs, blanks, overflow).
std::optional<uint64_t> DecimalNumber(std::string_view text, uint64_t max);
// The text in double quotes, as error texts show a value.
std::string Quoted(std::string_view text);
// Splits "a/b/c" into exactly `count` fields.
bool SplitFields(std::string_view text, size_t count, std::string_view* fields);

}  // namespace dkformat
