#pragma once
// Decides which API families a key offers, from its firmware version, and fills the key's
// ApiRegistry with clones of the prototypes. Stateless.
namespace sdk {

class DeviceRecord;

class ApiRegistryBuilder {
public:
    // Replaces the device's table by the families of its firmware version.
    static void Build(DeviceRecord& device);
};

}  // namespace sdk
