#pragma once
// The short byte-size text the capacity field shows ("245 MB"), as the desktop shell writes it.
#include <cstdint>
#include <optional>
#include <string>

namespace bootutility::ui {

// Below 1024: "N bytes". Above: in KB, MB, GB, TB, PB or EB (1024-based), three significant
// digits, truncated, the decimal point a full stop ("1.50 KB", "10.0 MB", "245 MB"); a value
// from 1000 units on goes to the next unit ("0.97 MB").
std::string FormatByteSize(uint64_t bytes);

// The capacity field's text: the size, or string 69 ("Unknown ") when the volume's size is not
// known.
std::string CapacityText(std::optional<uint64_t> totalBytes);

}  // namespace bootutility::ui
