#pragma once
// Keeps the program's debug output (the SDK's log lines, the trace lines) and the SDK's report
// trace in a file, so the terminal shows the launcher's own lines. Several threads write.
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string_view>

#include "os/DebugOutput.h"
#include "sdk/transport/HidReportChannel.h"

namespace zdsim {

class CDebugLog {
public:
    // Truncates the file. Null when it cannot be written.
    static std::unique_ptr<CDebugLog> Open(const std::filesystem::path& file);
    // Gives the output back to the terminal.
    ~CDebugLog();
    CDebugLog(const CDebugLog&) = delete;
    CDebugLog& operator=(const CDebugLog&) = delete;

private:
    explicit CDebugLog(std::ofstream out);
    void Write(std::string_view text);

    std::mutex mutex_;
    std::ofstream out_;
    os::DebugOutputHook previousOutput_;
    sdk::HidReportTraceSink previousTrace_;
};

}  // namespace zdsim
