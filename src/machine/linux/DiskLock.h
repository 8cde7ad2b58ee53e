#pragma once
// Taking a key's disk for the program alone: every file system mounted from the disk or one of
// its partitions comes off its mount, innermost first, and then the disk is opened exclusively
// (O_EXCL), which no mount and no other exclusive opener can share. Why a lock fails (a busy or
// foreign mount, a refusal of the disk service, another exclusive user) goes to the debug
// output as one line, so that the job's "another application" message is never the only trace.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "machine/linux/MountTable.h"
#include "machine/linux/Unmounter.h"
#include "machine/linux/UsbDevices.h"

namespace machine::linuxhost {

using MountReader = std::function<std::vector<Mount>()>;

// Whether the mount's device is the disk or one of its partitions.
bool onDisk(const Mount& mount, const UsbDisk& disk);

// Unmounts everything mounted from the disk; empty when nothing stays, else why (also logged).
std::string unmountDisk(const UsbDisk& disk, Unmounter& unmounter,
                        const MountReader& mounts = currentMounts);

// Unmounts the disk, then opens its node read-write and exclusively; null with why in
// `problem` (also logged) when either step fails.
std::shared_ptr<int> lockDisk(const UsbDisk& disk, Unmounter& unmounter, std::string& problem,
                              const MountReader& mounts = currentMounts);

}  // namespace machine::linuxhost
