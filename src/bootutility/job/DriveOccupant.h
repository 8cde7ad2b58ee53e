#pragma once
// What answers at the confirmed key's drive now, asked of the device itself rather than of the
// SDK's registry. The registry may still hold a key that was pulled out: the system announces
// no removal of a drive letter that another stick has taken at once, and a key found by its
// drive before the program listened has no interface whose removal would tell. So the job
// notes how the device at the drive answers when its run begins, and before each write step
// asks again.
#include <cstdint>
#include <string>

#include "bootutility/job/KeyIdentity.h"
#include "sdk/core/DeviceHandle.h"

namespace bootutility::job {

// How the device at a drive answers the SDK's validation: its verdict and, when valid, its
// serial. An old key that its validator refuses answers the same refusal each time.
struct DriveAnswer {
    bool answered = false;  // false: nothing at the drive, or nothing that answers now
    uint32_t verdict = 0;
    std::string serial;
    bool operator==(const DriveAnswer&) const = default;
};

// The device the key's record addresses now: the drive at root, and the record's own device
// paths where the family reaches keys by them (Windows Me's host adapter addresses, which shift
// as keys come and go).
DriveAnswer AnswerAt(const sdk::DeviceHandle& key, const std::string& root);

// Whether the device at the drive answers, and answers otherwise than the key did at first.
bool AnotherDeviceAnswers(const DriveAnswer& first, const DriveAnswer& now);

}  // namespace bootutility::job
