#pragma once
// A device's table of API families, in the order they were registered, looked up by name.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "sdk/core/ApiFamily.h"

namespace sdk {

class DeviceRecord;

class ApiRegistry {
public:
    ApiRegistry() = default;
    ApiRegistry(ApiRegistry&&) = default;
    ApiRegistry& operator=(ApiRegistry&&) = default;
    ApiRegistry(const ApiRegistry&) = delete;
    ApiRegistry& operator=(const ApiRegistry&) = delete;

    // Adds a clone of prototype serving device; false when that name is already registered.
    bool AddClone(const ApiFamily& prototype, DeviceRecord* device);
    // The family of that name, or null when the device lacks it.
    ApiFamily* Find(std::string_view name) const;
    std::vector<std::string> Names() const;
    size_t Size() const { return families_.size(); }
    void Clear() { families_.clear(); }

    // A copy whose families serve device.
    ApiRegistry CloneFor(DeviceRecord* device) const;
    // Points every family at device (after the record that owns this table has moved).
    void Rebind(DeviceRecord* device);

private:
    std::vector<std::unique_ptr<ApiFamily>> families_;
};

}  // namespace sdk
