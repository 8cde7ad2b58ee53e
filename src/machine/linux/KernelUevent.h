#pragma once
// A kernel uevent as the netlink socket delivers it where no udev daemon runs: a header
// "ACTION@DEVPATH" and NUL-separated KEY=VALUE fields. Messages a udev daemon re-broadcasts
// (they start "libudev") are not the kernel's and are refused here.
#include <map>
#include <optional>
#include <span>
#include <string>

namespace machine::linuxhost {

struct Uevent {
    std::string action;     // add, remove, change, bind, unbind ...
    std::string devpath;    // below /sys, starting with '/'
    std::string subsystem;  // block, hidraw, scsi_generic, usb ...
    std::string devtype;    // disk, partition ...
    std::string devname;    // below /dev: "sda", "hidraw0", "sg1"
    std::map<std::string, std::string> fields;
};

std::optional<Uevent> parseKernelUevent(std::span<const char> message);

}  // namespace machine::linuxhost
