/*
 * Keeps, for each key serial, one shared interface handle and one named mutex, in maps guarded by
 * one std::mutex, and reads a HID interface's identity. ReadHidIdentity opens the slot-0 path,
 * reads the attributes and strings into the record, checks the report descriptor, then asks for
 * the firmware version through CHidCommandChannel. That channel comes back here for the key's
 * mutex and cached handle, looked up by the serial just stored. Handles are always closed outside
 * the map lock, after being found in the map or taken out of it.
 */
#include "sdk/transport/HIDHandleMgr.h"

#include <cstring>
#include <string>

#include "machine/Hid.h"
#include "sdk/core/DeviceRecord.h"
#include "sdk/core/Verdict.h"
#include "sdk/transport/HidInterfaceCheck.h"
#include "sdk/transport/HidText.h"
#include "sdk/support/Log.h"
#include "sdk/support/Singleton.h"
#include "sdk/support/SyncMutex.h"
#include "sdk/transport/HidCommandChannel.h"
#include "sdk/transport/HidDeviceFile.h"

namespace sdk {

namespace {

// Buffer sizes of the string queries, in bytes, and the characters converted from each.
constexpr uint32_t kProductBytes = 34;
constexpr uint32_t kSerialBytes = 34;
constexpr uint32_t kManufacturerBytes = 18;

constexpr uint16_t kFirmwareVersionQuery = 0x0007;
constexpr uint32_t kFirmwareReplyLength = 4;

using StringQuery = bool (machine::Hid::*)(machine::Handle, char16_t*, uint32_t);

// One string query and its conversion; empty when either fails or nothing is left.
std::string queryString(CHidDeviceFile& file, StringQuery query, uint32_t bytes) {
    // Sized for the largest query (34 bytes, 17 UTF-16 units); the serial and manufacturer queries
    // ask for no more, so one buffer serves all three.
    char16_t buffer[kProductBytes / sizeof(char16_t)] = {};
    if (!(file.Hid().*query)(file.Handle(), buffer, bytes)) return {};
    // bytes / 2 units are converted; for example, the manufacturer's 18 bytes give 9.
    return HidStringToText(buffer, bytes / sizeof(char16_t));
}

bool readStrings(CHidDeviceFile& file, DeviceRecord& record) {
    machine::HidAttributes attributes;
    // The attributes come first; when they fail, the record is left untouched.
    if (!file.Hid().getAttributes(file.Handle(), attributes)) return false;
    const std::string product = queryString(file, &machine::Hid::getProductString, kProductBytes);
    const std::string serial =
        queryString(file, &machine::Hid::getSerialNumberString, kSerialBytes);
    const std::string manufacturer =
        queryString(file, &machine::Hid::getManufacturerString, kManufacturerBytes);
    // All three strings must be non-empty, and the record is written only after this test, so a
    // failure leaves it as it was.
    if (product.empty() || serial.empty() || manufacturer.empty()) return false;
    record.SetVendorId(attributes.vendorId);
    record.SetProductId(attributes.productId);
    record.SetManufacturer(manufacturer);
    record.SetProduct(product);
    // The serial stored here is what the firmware query needs next, because the command channel
    // finds the key's mutex and handle by it.
    record.SetSerial(serial);
    record.SetDeviceType(kDeviceTypeHid);
    return true;
}

// Asked over the interface itself, in either access mode: a HID handle takes no SCSI command.
bool readFirmwareVersion(DeviceRecord& record) {
    uint8_t reply[kFirmwareReplyLength] = {};
    HidVendorCommand command;
    command.code = kFirmwareVersionQuery;
    command.fromKey = true;
    command.data = reply;
    command.dataLength = sizeof reply;
    if (!CHidCommandChannel::Execute(record, command)) return false;
    // strnlen stops at the first zero byte, or after all 4 when there is none, so the parse never
    // reads past the reply.
    const size_t length = strnlen(reinterpret_cast<const char*>(reply), sizeof reply);
    record.SetFirmware(FirmwareVersion::Parse(std::string_view(
        reinterpret_cast<const char*>(reply), length)));
    return true;
}

}  // namespace

CHIDHandleMgr& CHIDHandleMgr::Instance() { return Singleton<CHIDHandleMgr>::Instance(); }

CHIDHandleMgr* CHIDHandleMgr::InstanceIfCreated() {
    return Singleton<CHIDHandleMgr>::InstanceIfCreated();
}

CHIDHandleMgr::CHIDHandleMgr()
    : mutexFactory_([](const std::string& name) {
          return std::make_unique<CSyncMutex>(name.c_str());
      }) {}

CHIDHandleMgr::~CHIDHandleMgr() { CloseAll(); }

bool CHIDHandleMgr::ReadHidIdentity(DeviceRecord& record) {
    CHidDeviceFile file(record.Path(0));
    // The local file is closed by its destructor on every return.
    if (file.Open() == machine::kInvalidHandle) return false;
    if (!readStrings(file, record)) return false;
    // The check uses this local file's open handle, while the firmware query after it goes through
    // the manager's own cached handle.
    if (CheckHidInterface(file) != kVerdictValid) return false;
    return readFirmwareVersion(record);
}

bool CHIDHandleMgr::QueryCapabilities(machine::Hid& hid, machine::Handle handle,
                                      HidCapabilitySummary& out) {
    machine::HidPreparsedData* data = nullptr;
    if (!hid.getPreparsedData(handle, &data)) return false;
    machine::HidCaps caps;
    machine::HidValueCaps values[3];
    uint16_t count = 3;
    // count goes in as the array's capacity and comes back as the number found; any count other
    // than 3 fails.
    const bool ok =
        hid.getCaps(data, caps) == machine::kHidpStatusSuccess &&
        hid.getSpecificValueCaps(machine::HidReportType::Input, 0, 0, 0, values, &count, data) ==
            machine::kHidpStatusSuccess &&
        count == 3;
    // Freed before ok is tested, so the data is released whether the query succeeded or not.
    hid.freePreparsedData(data);
    if (!ok) return false;
    out.inputDataIndices = caps.numberInputDataIndices;
    out.outputDataIndices = caps.numberOutputDataIndices;
    for (int i = 0; i < 3; ++i) out.inputValuePages[i] = values[i].usagePage;
    return true;
}

std::shared_ptr<CSyncMutex> CHIDHandleMgr::getMutexOf(const std::string& serial) {
    std::lock_guard lock(mutex_);
    // One mutex per serial, shared by every caller of that key.
    if (const auto found = mutexes_.find(serial); found != mutexes_.end()) return found->second;
    const std::string name = kHidMutexPrefix + serial;
    std::shared_ptr<CSyncMutex> made;
    try {
        // The factory runs while mutex_ is held, and an exception from it is treated like a null
        // result.
        made = mutexFactory_(name);
    } catch (...) {
        made.reset();
    }
    // A failed mutex is not stored, so the next request for the serial tries again.
    if (!made || made->IsEmpty()) {
        RIDIDO_LOG(kLogError, "CHIDHandleMgr::getMutexOf - mutex allocation failed");
        return nullptr;
    }
    RIDIDO_LOG(kLogError, "CHIDHandleMgr::getMutexOf - mutex allocation ok [%s]", name.c_str());
    mutexes_.emplace(serial, made);
    return made;
}

std::shared_ptr<CHidDeviceFile> CHIDHandleMgr::GetHandle(const DeviceRecord& device) {
    const std::string& serial = device.Serial();
    if (serial.empty()) return nullptr;
    std::shared_ptr<CHidDeviceFile> file;
    {
        std::lock_guard lock(mutex_);
        // operator[] adds the serial's entry on first use.
        auto& cached = handles_[serial];
        // A handle of its own: sharing the caller's would close it twice.
        if (!cached) cached = std::make_shared<CHidDeviceFile>(device.Path(0));
        file = cached;
    }
    // Only a closed file gets the new path; an open handle keeps the path it was opened on.
    if (!file->IsOpen()) {
        const std::string path = device.Path(0);
        if (!path.empty()) file->SetPath(path);  // the key may be back under another path
    }
    // The file is returned whether or not it opened; Execute calls Open again and tests the
    // handle.
    file->Open();
    return file;
}

void CHIDHandleMgr::CloseHandle(const std::string& serial) {
    std::shared_ptr<CHidDeviceFile> file;
    {
        std::lock_guard lock(mutex_);
        const auto found = handles_.find(serial);
        if (found == handles_.end()) return;
        file = found->second;
    }
    // Closed outside mutex_; the entry stays, so GetHandle reopens the same file object.
    file->Close();
}

void CHIDHandleMgr::CloseAll() {
    std::map<std::string, std::shared_ptr<CHidDeviceFile>> handles;
    {
        std::lock_guard lock(mutex_);
        // The map is emptied under the lock and its handles are closed after the lock is released;
        // a caller still holding a file keeps that object alive, closed.
        handles.swap(handles_);
    }
    for (auto& [serial, file] : handles) file->Close();
}

void CHIDHandleMgr::ReleaseMutexes() {
    std::map<std::string, std::shared_ptr<CSyncMutex>> mutexes;
    // lock is destroyed before mutexes, so the mutexes are released after mutex_ is unlocked; any
    // a caller still holds live on.
    std::lock_guard lock(mutex_);
    mutexes.swap(mutexes_);
}

void CHIDHandleMgr::SetMutexFactory(MutexFactory factory) {
    std::lock_guard lock(mutex_);
    // Only mutexes made after this call use the new factory; those already in the map stay.
    mutexFactory_ = std::move(factory);
}

}  // namespace sdk
