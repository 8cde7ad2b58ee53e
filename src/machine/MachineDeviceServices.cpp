// What a machine without HID interfaces, device notifications or readable files answers.
#include "machine/Machine.h"

namespace machine {

namespace {

// Each call fails. open never returns a valid handle, so a caller that checks it never reaches the
// rest.
class NoHid : public Hid {
public:
    Handle open(const std::string&) override { return kInvalidHandle; }
    bool close(Handle) override { return false; }
    bool getAttributes(Handle, HidAttributes&) override { return false; }
    bool getManufacturerString(Handle, char16_t*, uint32_t) override { return false; }
    bool getProductString(Handle, char16_t*, uint32_t) override { return false; }
    bool getSerialNumberString(Handle, char16_t*, uint32_t) override { return false; }
    bool getPreparsedData(Handle, HidPreparsedData**) override { return false; }
    bool freePreparsedData(HidPreparsedData*) override { return false; }
    uint32_t getCaps(const HidPreparsedData*, HidCaps&) override {
        return kHidpStatusInvalidPreparsedData;
    }
    uint32_t getSpecificValueCaps(HidReportType, uint16_t, uint16_t, uint16_t, HidValueCaps*,
                                  uint16_t* length, const HidPreparsedData*) override {
        // The count is zeroed so a caller reading it despite the failure status sees no
        // capabilities.
        if (length != nullptr) *length = 0;
        return kHidpStatusInvalidPreparsedData;
    }
    bool writeReport(Handle, const uint8_t*, uint32_t, uint32_t* written) override {
        // written is zeroed when given, so a count read after the failure is zero rather than
        // stale.
        if (written != nullptr) *written = 0;
        return false;
    }
    HidReadResult readReport(Handle, uint8_t*, uint32_t, uint32_t, uint32_t* got) override {
        // got is zeroed when given, so the read reports no bytes alongside Failed.
        if (got != nullptr) *got = 0;
        return HidReadResult::Failed;
    }
};

class QuietWindow : public NotificationWindow {
public:
    // Registration succeeds so callers proceed, but peekMessage never yields a message, so polling
    // finds nothing.
    bool registerDeviceInterface(const std::string&) override { return true; }
    void unregisterDeviceInterface() override {}
    bool peekMessage(DeviceMessage&) override { return false; }
};

class NoNotifications : public DeviceNotifications {
public:
    // Each call returns a new window owned by the caller; the name is ignored.
    std::unique_ptr<NotificationWindow> createWindow(const std::string&) override {
        return std::make_unique<QuietWindow>();
    }
};

class NoFiles : public Files {
public:
    Handle openFileForReading(const std::string&) override { return kInvalidHandle; }
    bool readFile(Handle, uint8_t*, uint32_t, uint32_t* read) override {
        // read is zeroed when given, so no bytes are reported.
        if (read != nullptr) *read = 0;
        return false;
    }
    bool closeFile(Handle) override { return false; }
};

}  // namespace

Hid& Machine::hid() {
    // A function-local static: one instance, built on first use and shared by every machine that
    // does not override hid.
    static NoHid none;
    return none;
}

DeviceNotifications& Machine::deviceNotifications() {
    static NoNotifications none;
    return none;
}

Files& Machine::files() {
    static NoFiles none;
    return none;
}

}  // namespace machine
