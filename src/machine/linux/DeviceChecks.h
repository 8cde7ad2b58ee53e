#pragma once
// The checks a front end makes before it formats a device it was named: that it is a USB disk
// of the device table, that it holds no part of the running system, and that this user may
// send it the key's commands. Each answers an empty text when all is well, else what is wrong
// in words for the user.
#include <string>

#include "machine/linux/DeviceTable.h"

namespace machine::linuxhost {

// node: a disk's device node ("/dev/sdb", or a link to it). letter: the disk's drive.
std::string refuseDevice(const DeviceTable& devices, const std::string& node, char& letter);
// Whether the system's mounts (/, /boot, /usr ... or swap) lie on the disk.
std::string systemMountOn(const UsbDisk& disk);
// Read-write access to the disk's SCSI generic, block and HID nodes; otherwise what to install.
std::string accessProblem(const UsbDisk& disk);
// The first Datakite on the system (by its USB vendor id) that this user may not use; empty when
// there is none.
std::string datakiteAccessProblem(const DeviceTable& devices);
// The Datakites the system shows now, whether or not discovery has told of each yet.
int datakitesPresent(const DeviceTable& devices);

}  // namespace machine::linuxhost
