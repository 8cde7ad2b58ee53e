// What a machine offers by default for storage, libraries and the device-open service: nothing,
// so that a machine that has none of them keeps compiling and fails every such call cleanly.
#include "machine/LastError.h"
#include "machine/Machine.h"
#include "machine/SystemErrors.h"

namespace machine {

namespace {

// Each failing call sets the last error before returning. Callers reading it after a false or
// invalid handle see path-not-found, file-not-found or invalid-handle.
class NoStorage : public Storage {
public:
    // An empty drive mask: no drive letters.
    uint32_t getLogicalDrives() override { return 0; }
    // Every root reports no root directory, in line with the empty mask.
    uint32_t getDriveType(const std::string&) override { return kDriveNoRootDir; }
    bool getVolumeInformation(const std::string&, VolumeInformation&) override {
        return fail(kErrorPathNotFound);
    }
    bool getDiskFreeSpaceEx(const std::string&, DiskSpace&) override {
        return fail(kErrorPathNotFound);
    }
    Handle createFile(const std::string&, uint32_t, uint32_t, uint32_t, uint32_t) override {
        setLastError(kErrorFileNotFound);
        return kInvalidHandle;
    }
    bool closeHandle(Handle) override { return fail(kErrorInvalidHandle); }
    bool deviceIoControl(Handle, uint32_t, const void*, uint32_t, void*, uint32_t,
                         uint32_t*) override {
        return fail(kErrorInvalidHandle);
    }
    // The directory queries return empty strings and set no error.
    std::string getCurrentDirectory() override { return {}; }
    bool setCurrentDirectory(const std::string&) override { return fail(kErrorPathNotFound); }
    std::string getWindowsDirectory() override { return {}; }
    std::string getSystemDirectory() override { return {}; }

private:
    // Sets the error and returns false, so each failing override fits in one return.
    static bool fail(uint32_t error) {
        setLastError(error);
        return false;
    }
};

class NoLibraries : public Libraries {
public:
    // Every module name fails; freeLibrary and getProcAddress treat any handle as invalid.
    ModuleHandle loadLibrary(const std::string&) override {
        setLastError(kErrorModNotFound);
        return 0;
    }
    bool freeLibrary(ModuleHandle) override {
        setLastError(kErrorInvalidHandle);
        return false;
    }
    ProcAddress getProcAddress(ModuleHandle, const std::string&) override {
        setLastError(kErrorInvalidHandle);
        return {};
    }
};

}  // namespace

Storage& Machine::storage() {
    static NoStorage none;
    return none;
}

Libraries& Machine::libraries() {
    static NoLibraries none;
    return none;
}

// Null tells callers the service class cannot be created.
std::shared_ptr<DeviceOpenService> Machine::createDeviceOpenService() { return nullptr; }

// Reports COM as ready, so callers go on without failing.
long Machine::initializeCom() { return 0; }

}  // namespace machine
