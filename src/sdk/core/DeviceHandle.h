#pragma once
// The application's reference to one key's record; null when no key is attached. The record
// belongs to the SDK and lives until SDK fini.
namespace sdk {

class DeviceRecord;

class DeviceHandle {
public:
    DeviceHandle() = default;
    explicit DeviceHandle(DeviceRecord* record) : record_(record) {}

    bool IsNull() const { return record_ == nullptr; }
    explicit operator bool() const { return record_ != nullptr; }
    DeviceRecord* Record() const { return record_; }

    bool operator==(const DeviceHandle&) const = default;

private:
    DeviceRecord* record_ = nullptr;
};

}  // namespace sdk
