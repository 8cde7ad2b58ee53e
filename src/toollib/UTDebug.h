#pragma once
// The debug line of the in-house libraries: source file, "(", line, ") : ", text, " ", "\r\n"
// on the debugger output. Errors carry "ERROR " before their message; caught exceptions are
// reported with the bare texts "CException" or "Exception ...".
#include <string_view>

namespace toollib {

// Writes the whole line at once, so that lines of different threads never interleave.
void UTDebugLine(std::string_view sourceFile, int line, std::string_view text);
// UTDebugLine with "ERROR " followed by message.
void UTDebugError(std::string_view sourceFile, int line, std::string_view message);

}  // namespace toollib
