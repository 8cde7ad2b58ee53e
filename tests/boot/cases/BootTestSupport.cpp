/*
 * Helpers the QEMU boot cases share: they read loader bytes from embedded resources or fixture
 * files, give the key layouts the cases format, patch a loader so it sees no disk extensions,
 * leave a one-cluster hole that makes the next file fragmented, and boot an image until some text
 * shows. Failures go through non-fatal expectations or AssertionResults, so each caller decides
 * whether to stop.
 */
#include "BootTestSupport.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "common/HostTool.h"
#include "os/Resources.h"

namespace zdtest {

std::vector<uint8_t> resourceBytes(const char* type, uint32_t id) {
    // Only the resource in language 1033 is looked up; its bytes are copied into a vector the
    // caller owns.
    const auto data = os::findResource(type, id, 1033);
    return {data.begin(), data.end()};
}

std::vector<uint8_t> fixtureBytes(const std::string& name) {
    std::ifstream in(std::string(ZD_BOOT_FIXTURES) + "/" + name + ".bin", std::ios::binary);
    // A missing or unreadable fixture gives an empty vector rather than an error, so callers test
    // for emptiness.
    return {std::istreambuf_iterator<char>(in), {}};
}

KeyLayout key64MiB() {
    // totalSectors counts 512-byte sectors: 131072 × 512 bytes = 64 MiB, of which the partition
    // takes 131072 − 63 = 131009 sectors.
    return {.totalSectors = 131072, .startSector = 63, .heads = 6, .fatBits = 16,
            .sectorsPerCluster = 4, .partitionType = 0x06};
}
KeyLayout key8MiB() {
    return {.totalSectors = 16384, .startSector = 63, .heads = 6, .fatBits = 12,
            .sectorsPerCluster = 8, .partitionType = 0x01};
}
KeyLayout key4MiB() {
    return {.totalSectors = 8192, .startSector = 63, .heads = 16, .fatBits = 12,
            .sectorsPerCluster = 4, .partitionType = 0x01};
}
KeyLayout key16MiB() {
    return {.totalSectors = 32768, .startSector = 63, .heads = 6, .fatBits = 16,
            .sectorsPerCluster = 1, .partitionType = 0x04};
}
KeyLayout key32MiB6x32() {
    return {.totalSectors = 65536, .startSector = 32, .heads = 6, .fatBits = 16,
            .sectorsPerCluster = 2, .partitionType = 0x04};
}
KeyLayout key1GiB() {
    return {.totalSectors = 2097152, .startSector = 63, .heads = 255, .fatBits = 16,
            .sectorsPerCluster = 32, .partitionType = 0x0E};
}

std::vector<uint8_t> withoutExtensions(std::vector<uint8_t> loader) {
    const uint8_t compare[] = {0x81, 0xFB, 0x55, 0xAA};  // cmp bx, 0AA55h
    const auto at = std::search(loader.begin(), loader.end(), std::begin(compare), std::end(compare));
    EXPECT_NE(at, loader.end()) << "no extension check in this loader";
    // Without the compare, the loader comes back unchanged after the failed expectation above.
    if (at == loader.end()) return loader;
    EXPECT_EQ(std::search(at + 1, loader.end(), std::begin(compare), std::end(compare)), loader.end());
    // The compare's immediate is stored low byte first, as 55 AA; writing 34 12 makes it 1234h,
    // which the BIOS reply AA55h never equals.
    at[2] = 0x34;
    at[3] = 0x12;
    return loader;
}

::testing::AssertionResult leaveHole(KeyImage& image, const KeyLayout& layout) {
    // Each filler is exactly one cluster: with 8 sectors per cluster, that is 4096 bytes of 5Ah.
    const std::vector<uint8_t> cluster(static_cast<size_t>(layout.sectorsPerCluster) * 512, 0x5A);
    for (const char* name : {"FILL1.BIN", "FILL2.BIN", "FILL3.BIN"}) {
        auto result = image.addFile(name, cluster);
        if (!result) return result;
    }
    return image.removeFile("FILL2.BIN");
}

std::string clusterRuns(const KeyImage& image, const std::string& name) {
    const std::string target = image.file().string() + "@@" + std::to_string(image.partitionOffset());
    return runHostTool({"mshowfat", "-i", target, "::" + name}).output;
}

std::unique_ptr<QemuMachine> bootUntil(const KeyImage& image, BootDevice device,
                                       const std::string& text) {
    auto machine = std::make_unique<QemuMachine>(QemuOptions{.image = image.file(), .device = device});
    // Both checks are non-fatal, so the machine is returned even when the boot failed.
    EXPECT_TRUE(machine->running()) << machine->error();
    EXPECT_TRUE(machine->waitForText(text, kBootTimeout))
        << "waiting for \"" << text << "\"; the screen:\n" << machine->screen() << "\n"
        << machine->error();
    return machine;
}

const char* deviceName(BootDevice device) {
    // Any device other than UsbStorage is named "Ide".
    return device == BootDevice::UsbStorage ? "Usb" : "Ide";
}

}  // namespace zdtest
