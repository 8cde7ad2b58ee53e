// Kernel uevents as netlink delivers them, recorded from a guest where a key was plugged in.
#include <gtest/gtest.h>

#include <string>

#include "machine/linux/KernelUevent.h"

namespace machine::linuxhost {
namespace {

// Passes the bytes as a data and size pair, so the parser sees the embedded zeros instead of
// stopping at the first one.
std::optional<Uevent> parse(const std::string& bytes) {
    return parseKernelUevent({bytes.data(), bytes.size()});
}

// The parts of a message, each ended by its zero, as the kernel sends them.
std::string message(std::initializer_list<std::string> parts) {
    std::string out;
    // Appending the zero as a char keeps it inside the string; an empty list gives an empty
    // message.
    for (const std::string& part : parts) out += part + '\0';
    return out;
}

// The header and the DEVPATH field carry this same path, so the parser can check that they agree.
const std::string kDisk =
    "/devices/pci0000:00/0000:00:04.0/usb2/2-1/2-1:1.0/host0/target0:0:0/0:0:0:0/block/sda";
const std::string kHidraw =
    "/devices/pci0000:00/0000:00:04.0/usb2/2-1/2-1:1.1/0003:1B1C:1A0E.0001/hidraw/hidraw0";

TEST(KernelUeventTest, ReadsADiskArrival) {
    // The first part is action@path and the rest are KEY=value fields. The parser fills action,
    // subsystem, devtype and devname from the fields and keeps every field in the map.
    const auto event = parse(message({"add@" + kDisk, "ACTION=add", "DEVPATH=" + kDisk,
                                      "SUBSYSTEM=block", "MAJOR=8", "MINOR=0", "DEVNAME=sda",
                                      "DEVTYPE=disk", "DISKSEQ=2", "SEQNUM=1234"}));
    ASSERT_TRUE(event);
    EXPECT_EQ(event->action, "add");
    EXPECT_EQ(event->subsystem, "block");
    EXPECT_EQ(event->devtype, "disk");
    EXPECT_EQ(event->devname, "sda");
    EXPECT_EQ(event->fields.at("MAJOR"), "8");
    EXPECT_EQ(event->fields.at("SEQNUM"), "1234");
}

TEST(KernelUeventTest, ReadsAHidrawRemovalWithoutDevtype) {
    const auto event = parse(message({"remove@" + kHidraw, "ACTION=remove",
                                      "DEVPATH=" + kHidraw, "SUBSYSTEM=hidraw", "MAJOR=241",
                                      "MINOR=0", "DEVNAME=hidraw0", "SEQNUM=77"}));
    ASSERT_TRUE(event);
    EXPECT_EQ(event->action, "remove");
    EXPECT_EQ(event->subsystem, "hidraw");
    // Without a DEVTYPE field, devtype comes back empty and the event is still accepted.
    EXPECT_EQ(event->devtype, "");
    EXPECT_EQ(event->devname, "hidraw0");
}

TEST(KernelUeventTest, RefusesWhatIsNoKernelUevent) {
    struct Case {
        const char* what;
        std::string bytes;
    };
    // Each case breaks one rule: a header with no '@' (the first two), a path not starting with
    // '/', an ACTION that contradicts the header, a header with no fields, or no bytes at all.
    const Case cases[] = {
        {"the daemon's re-broadcast", message({"libudev", "\xfe\xed\xca\xfe"})},
        {"no separator", message({"add/devices/x", "ACTION=add", "DEVPATH=/devices/x"})},
        {"relative path", message({"add@devices/x", "ACTION=add", "DEVPATH=devices/x"})},
        {"fields disagree", message({"add@/devices/x", "ACTION=remove", "DEVPATH=/devices/x"})},
        {"no fields", message({"add@/devices/x"})},
        {"empty", std::string()},
    };
    // Each case must give nullopt, and its label is printed on failure.
    for (const Case& c : cases) EXPECT_FALSE(parse(c.bytes)) << c.what;
}

}  // namespace
}  // namespace machine::linuxhost
