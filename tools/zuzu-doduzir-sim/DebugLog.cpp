/*
 * Opens a file and, while the object lives, sends both the debug output hook and the SDK's HID
 * report trace into it, with the writes serialised by a mutex. The destructor puts back the hooks
 * that were installed before.
 */
#include "DebugLog.h"

namespace zdsim {

std::unique_ptr<CDebugLog> CDebugLog::Open(const std::filesystem::path& file) {
    std::ofstream out(file, std::ios::trunc);
    if (!out) return nullptr;
    return std::unique_ptr<CDebugLog>(new CDebugLog(std::move(out)));
}

CDebugLog::CDebugLog(std::ofstream out) : out_(std::move(out)) {
    // Both hooks capture this, and the previous hooks are kept, so the destructor has to restore
    // them before the object goes.
    previousOutput_ = os::setDebugOutputHook([this](std::string_view text) { Write(text); });
    previousTrace_ = sdk::SetHidReportTrace([this](std::string_view text) { Write(text); });
}

CDebugLog::~CDebugLog() {
    os::setDebugOutputHook(std::move(previousOutput_));
    sdk::SetHidReportTrace(std::move(previousTrace_));
}

void CDebugLog::Write(std::string_view text) {
    std::lock_guard lock(mutex_);
    out_.write(text.data(), static_cast<std::streamsize>(text.size()));
    out_.flush();  // a program that is killed keeps what it wrote
}

}  // namespace zdsim
