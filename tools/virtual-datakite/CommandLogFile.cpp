/*
 * Writes the key's logged commands to a text file, one line per command in the layout the header
 * gives. record() takes a batch and writes it at once, and the static line() builds each line.
 */
#include "CommandLogFile.h"

#include <cstdio>

namespace vdk {

namespace {

std::string hex(const std::vector<uint8_t>& bytes) {
    std::string text;
    char two[3];
    for (const uint8_t b : bytes) {
        // sizeof two is 3: two hex digits and the terminating NUL.
        std::snprintf(two, sizeof two, "%02x", b);
        text += two;
    }
    return text;
}

const char* directionName(machine::sim::DataDirection d) {
    switch (d) {
        case machine::sim::DataDirection::In: return "in";
        case machine::sim::DataDirection::Out: return "out";
        case machine::sim::DataDirection::None: break;
    }
    return "none";
}

}  // namespace

CommandLogFile::CommandLogFile(const std::string& path) : path_(path) {
    // Truncation empties any earlier log, so the file holds only this run's commands.
    if (!path_.empty()) out_.open(path_, std::ios::out | std::ios::trunc);
}

std::string CommandLogFile::line(const char* via, const machine::sim::LoggedCommand& c) {
    std::string text = std::string(via) + " cdb=" + hex(c.cdb) + " dir=" +
                       directionName(c.direction) + " length=" + std::to_string(c.dataLength);
    const machine::sim::CommandResult& r = c.result;
    // A vanished key is logged with no sense and zero bytes moved, whatever the result's
    // transferred says.
    if (r.outcome == machine::sim::Outcome::DeviceGone) return text + " status=gone moved=0";
    if (r.good()) return text + " status=good moved=" + std::to_string(r.transferred);
    char sense[16];
    std::snprintf(sense, sizeof sense, "%02x/%02x/%02x", r.sense.key, r.sense.asc, r.sense.ascq);
    return text + " status=check sense=" + sense + " moved=" + std::to_string(r.transferred);
}

void CommandLogFile::record(const char* via,
                            const std::vector<machine::sim::LoggedCommand>& commands) {
    // Nothing is written when logging is off or the batch is empty; otherwise the batch is flushed
    // at once.
    if (path_.empty() || commands.empty()) return;
    for (const auto& c : commands) out_ << line(via, c) << '\n';
    out_.flush();
}

}  // namespace vdk
