#pragma once

namespace toollib {

// The library's version text, "1.0.0.5".
const char* TOOLLIBGetVersion();

}  // namespace toollib
