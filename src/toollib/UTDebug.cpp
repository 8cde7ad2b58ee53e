/*
 * Formats a debug line as file, "(line) : ", text, " ", "\r\n" in one string and passes it to
 * os::debugOutput in a single call. UTDebugError only adds the "ERROR " prefix.
 */
#include "toollib/UTDebug.h"

#include <string>

#include "os/DebugOutput.h"

namespace toollib {

void UTDebugLine(std::string_view sourceFile, int line, std::string_view text) {
    std::string out;
    // The 24 bytes reserved above the two texts cover the line number, the punctuation and the
    // line end.
    out.reserve(sourceFile.size() + text.size() + 24);
    out.append(sourceFile).append("(").append(std::to_string(line)).append(") : ");
    out.append(text).append(" ").append("\r\n");
    os::debugOutput(out);
}

void UTDebugError(std::string_view sourceFile, int line, std::string_view message) {
    std::string text = "ERROR ";
    text.append(message);
    UTDebugLine(sourceFile, line, text);
}

}  // namespace toollib
