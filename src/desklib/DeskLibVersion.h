#pragma once

namespace desklib {

// The library's version text, "1.0.0.5".
const char* DESKLIBGetVersion();

}  // namespace desklib
