#pragma once

namespace skinlib {

// The library's version text, "1.0.0.5".
const char* SKINLIBGetVersion();

}  // namespace skinlib
