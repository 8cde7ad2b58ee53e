#pragma once
// Unmounting through udisks2 on the system bus, for a program that is not root: the mount's
// block device is looked up as the service's block object (Manager.ResolveDevice with the
// device node), and Filesystem.Unmount is called on it. The call asks for no interaction: no
// password agent would answer a format, so the service's own rules decide at once. A missing
// service, a refusal and a busy file system all come back as the service's error in words.
#include <cstdint>
#include <string>

#include "machine/linux/Unmounter.h"

namespace machine::linuxhost {

class UdisksUnmounter : public Unmounter {
public:
    // The system bus, or the bus at `address` ("unix:path=...") when one is given.
    explicit UdisksUnmounter(std::string address = {});
    bool unmount(const Mount& mount, std::string& why) override;

private:
    std::string address_;
};

// The device node of a block device number ("/dev/sdb1"), from /sys/dev/block; empty when the
// number is no block device's.
std::string blockNodeOf(uint32_t major, uint32_t minor);

}  // namespace machine::linuxhost
