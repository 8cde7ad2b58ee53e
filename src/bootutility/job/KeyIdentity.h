#pragma once
// Which key a format is for: the serial number and the drive of the key the user confirmed.
// A DeviceHandle alone does not say it: the window's current key changes as keys come and go,
// and a drive letter is taken by whatever key is plugged in next. A format writes only while
// the key the SDK sees under the confirmed drive is the confirmed key.
#include <string>

#include "sdk/core/DeviceHandle.h"

namespace bootutility::job {

struct KeyIdentity {
    std::string serial;
    std::string root;  // "E:\"; empty for no key

    bool IsEmpty() const { return root.empty(); }
    bool operator==(const KeyIdentity&) const = default;
};

// The key's identity as the SDK knows it now; empty for a null key, one that is not attached
// and usable, or one without a drive.
KeyIdentity IdentityOf(const sdk::DeviceHandle& key);

// Whether key is attached and usable and still is the key of identity: same serial, same
// drive. Never true for an empty identity.
bool IsConfirmedKey(const sdk::DeviceHandle& key, const KeyIdentity& identity);

}  // namespace bootutility::job
