/*
 * Builds a key's identity from its serial and first root, empty when the key is null, unusable or
 * without a drive. IsConfirmedKey rebuilds the identity now and compares both parts.
 */
#include "bootutility/job/KeyIdentity.h"

#include "bootutility/job/KeyDrive.h"
#include "sdk/core/DeviceRecord.h"
#include "sdk/core/Facade.h"
#include "sdk/core/ResultCodes.h"

namespace bootutility::job {

KeyIdentity IdentityOf(const sdk::DeviceHandle& key) {
    if (key.IsNull() || sdk::GetDeviceStatus(key) != sdk::kResultSuccess) return {};
    const std::string root = FirstRoot(KeyRoots(key));
    if (root.empty()) return {};
    return {key.Record()->Serial(), root};
}

bool IsConfirmedKey(const sdk::DeviceHandle& key, const KeyIdentity& identity) {
    return !identity.IsEmpty() && IdentityOf(key) == identity;
}

}  // namespace bootutility::job
