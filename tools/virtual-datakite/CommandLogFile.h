#pragma once
// The commands the key served, one line each, for tests that count them (WRITE(10)s, say):
//   <via> cdb=<hex> dir=<none|in|out> length=<buffer bytes> status=<good|check|gone>
//   [sense=<key>/<asc>/<ascq>] moved=<bytes>
// <via> is "bot" for the mass-storage interface and "hid" for the HID interface.
#include <fstream>
#include <string>
#include <vector>

#include "machine/sim/key/CommandLog.h"

namespace vdk {

class CommandLogFile {
public:
    // An empty path logs nothing. error() says why a file could not be opened.
    explicit CommandLogFile(const std::string& path);
    bool ok() const { return path_.empty() || out_.good(); }

    void record(const char* via, const std::vector<machine::sim::LoggedCommand>& commands);
    static std::string line(const char* via, const machine::sim::LoggedCommand& command);

private:
    std::string path_;
    std::ofstream out_;
};

}  // namespace vdk
