#pragma once
// A disk service of the test's own on this machine, for the volume lock's unprivileged path:
// a udev daemon (the one already running, else one started here: the service learns of block
// devices only from udev's database), a bus of the system kind at a private address (the
// machine's own bus is never touched), udisksd on that bus, and a loop device of the test's own
// with a partition table and one ext2 partition (the host kernel has no FAT). Runs of it are
// one at a time on the machine (a lock file). Whatever the test did, its end unmounts the
// partition, stops what it started and detaches the loop device; nothing else is touched.
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "common/HostTool.h"
#include "common/ScratchFolder.h"
#include "machine/linux/UsbDevices.h"

namespace zdguest {
class ChildProcess;
}

namespace zdtest {

class DiskServiceRig {
public:
    // Empty when this machine can run the rig, else why not (the test is skipped then).
    static std::string unavailableReason();

    DiskServiceRig();
    ~DiskServiceRig();
    DiskServiceRig(const DiskServiceRig&) = delete;
    DiskServiceRig& operator=(const DiskServiceRig&) = delete;

    // Empty when everything runs; else what failed, with the daemons' logs.
    const std::string& problem() const { return problem_; }
    std::string busAddress() const;
    const std::string& disk() const { return disk_; }            // "/dev/loop3"
    const std::string& partition() const { return partition_; }  // "/dev/loop3p1"
    // The loop device as the volume lock sees a key's disk.
    machine::linuxhost::UsbDisk diskRecord() const;

    // Whether the kernel has the partition now.
    bool partitionPresent() const;
    // Mounts the partition through the service (after bringing the partition back where the
    // kernel dropped it); its mount point, or empty with why in `why`.
    std::string mountThroughService(std::string& why);
    // Whether the partition is mounted now, anywhere.
    bool partitionMounted() const;

private:
    bool start();
    bool attachLoopDevice();
    bool restorePartition();
    bool waitUntilServiceKnowsPartition();
    bool waitFor(const std::string& what, const std::vector<std::string>& probe,
                 const std::string& expected = {});
    ToolResult serviceTool(std::vector<std::string> args);
    void unmountLeftovers();
    std::string logs() const;

    ScratchFolder scratch_;
    int lockFd_ = -1;
    std::unique_ptr<zdguest::ChildProcess> udevd_;
    std::unique_ptr<zdguest::ChildProcess> bus_;
    std::unique_ptr<zdguest::ChildProcess> udisksd_;
    std::string disk_;
    std::string partition_;
    std::string problem_;
};

}  // namespace zdtest
