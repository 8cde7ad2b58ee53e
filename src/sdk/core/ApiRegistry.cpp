/*
 * Keeps a device's families as owned clones in registration order, each name at most once, since
 * AddClone refuses a name Find already knows. CloneFor and Rebind keep every family's device
 * pointer on the record that owns the table.
 */
#include "sdk/core/ApiRegistry.h"

namespace sdk {

bool ApiRegistry::AddClone(const ApiFamily& prototype, DeviceRecord* device) {
    // Checked before cloning, so a duplicate name leaves the table unchanged and costs no clone.
    if (Find(prototype.Name()) != nullptr) return false;
    auto family = prototype.Clone();
    family->SetDevice(device);
    families_.push_back(std::move(family));
    return true;
}

ApiFamily* ApiRegistry::Find(std::string_view name) const {
    for (const auto& family : families_)
        if (family->Name() == name) return family.get();
    return nullptr;
}

std::vector<std::string> ApiRegistry::Names() const {
    std::vector<std::string> names;
    names.reserve(families_.size());
    for (const auto& family : families_) names.push_back(family->Name());
    return names;
}

ApiRegistry ApiRegistry::CloneFor(DeviceRecord* device) const {
    ApiRegistry copy;
    for (const auto& family : families_) copy.AddClone(*family, device);
    return copy;
}

void ApiRegistry::Rebind(DeviceRecord* device) {
    for (auto& family : families_) family->SetDevice(device);
}

}  // namespace sdk
