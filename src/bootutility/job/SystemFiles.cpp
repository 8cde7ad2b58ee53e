#include "bootutility/job/SystemFiles.h"

#include <span>

#include "machine/Machine.h"
#include "os/Clock.h"
#include "os/Resources.h"
#include "toollib/UTDebug.h"

namespace bootutility::job {

namespace {

constexpr const char* kSource = "BootFormatJob";

// Tries attempt up to kFileAttempts times, kFileRetryMs apart; after the last failure waits once
// more, as the other attempts did.
template <class Attempt>
bool Retried(Attempt attempt) {
    for (int i = 0; i < kFileAttempts; ++i) {
        if (attempt()) return true;
        os::sleepMs(kFileRetryMs);
    }
    return false;
}

bool WriteFile(machine::Storage& storage, const std::string& path, std::span<const uint8_t> data,
               const std::function<bool()>& mayWrite) {
    machine::Handle file = machine::kInvalidHandle;
    bool refused = false;
    const bool opened = Retried([&] {
        refused = refused || !mayWrite();
        if (refused) return true;  // no more attempts
        file = storage.createFile(path, machine::kGenericWrite, 0, machine::kCreateAlways, 0);
        return file != machine::kInvalidHandle;
    });
    if (refused) {
        toollib::UTDebugError(kSource, __LINE__, "another device at " + path);
        return false;
    }
    if (!opened) {
        toollib::UTDebugError(kSource, __LINE__, "cannot create " + path);
        return false;
    }
    uint32_t written = 0;
    machine::FileStatus status;
    bool ok = storage.writeFile(file, data.data(), static_cast<uint32_t>(data.size()), &written) &&
              written == data.size() &&
              Retried([&] { return storage.getFileStatus(file, status); });
    if (ok && !mayWrite()) ok = false;
    if (ok) {
        status.modificationTime = 0;  // leaves the time stamps as the system set them
        status.attributes = machine::kFileAttributeHidden;
        // A file left visible still starts the PC: the remaining files and the label go on.
        if (!storage.setFileStatus(path, status))
            toollib::UTDebugError(kSource, __LINE__, "cannot hide " + path);
    }
    storage.closeHandle(file);
    if (!ok) toollib::UTDebugError(kSource, __LINE__, "cannot write " + path);
    return ok;
}

}  // namespace

bool WriteSystemFiles(const std::string& root, const std::function<bool()>& mayWrite) {
    if (root.empty()) return false;
    machine::Storage& storage = machine::current().storage();
    for (const SystemFileRow* row = kSystemFileTable; row->resource != 0; ++row) {
        const std::span<const uint8_t> data = os::findResource("BIN", row->resource);
        if (data.empty()) {
            toollib::UTDebugError(kSource, __LINE__, "no resource for " + std::string(row->name));
            return false;
        }
        if (!WriteFile(storage, root + row->name, data, mayWrite)) return false;
    }
    return true;
}

}  // namespace bootutility::job
