/*
 * The fixture installs a simulated PC of a given family with a plug board and a test window
 * registered for the HID interface, so the tests can watch plug messages. Plugging a key gives it
 * a removable letter and a CD letter serving an ISO 9660 volume, then, later, a HID device.
 * Unplugging reverses this in the same order. On Windows Me the key's letter is also recorded in
 * the registry. TearDown clears the current machine so no test leaves it set for the next.
 */
#include <gtest/gtest.h>

#include "machine/RegistryAccess.h"
#include "machine/sim/SimMachine.h"
#include "machine/sim/plug/SimPlugBoard.h"
#include "machine/sim/storage/SimStorageStack.h"
#include "os/Clock.h"

namespace machine::sim {
namespace {

class SimPlugBoardTest : public ::testing::Test {
protected:
    void install(Family family) {
        pc = SimMachine::install(family);
        board = std::make_unique<SimPlugBoard>(*pc);
        window = pc->notificationHub().createWindow("test");
        window->registerDeviceInterface(kHidClassGuid);
    }
    void TearDown() override { setCurrent(nullptr); }

    std::vector<DeviceMessage> drain() {
        std::vector<DeviceMessage> out;
        DeviceMessage m;
        while (window->peekMessage(m)) out.push_back(m);
        return out;
    }

    std::shared_ptr<SimMachine> pc;
    std::unique_ptr<SimPlugBoard> board;
    std::unique_ptr<NotificationWindow> window;
};

TEST_F(SimPlugBoardTest, AKeyComesAsItsVolumesThenItsInterfaceAndGoesTheSameWay) {
    install(Family::WinXP);
    auto key = std::make_shared<SimKey>();
    KeyPlug plug;
    plug.cdLetter = 'F';
    const uint64_t before = os::tickCount64();
    PluggedDevice plugged = board->plugKey(key, plug);
    // plugKey returns no sooner than interfaceDelayMs, because the HID interface arrives after the
    // volumes.
    EXPECT_GE(os::tickCount64() - before, plug.interfaceDelayMs) << "the interface comes later";
    EXPECT_EQ(plugged.letters, (std::vector<char>{'E', 'F'}));
    EXPECT_EQ(pc->storage().getDriveType("E:\\"), kDriveRemovable);
    EXPECT_EQ(pc->storage().getDriveType("F:\\"), kDriveCdRom);
    VolumeInformation cd;
    ASSERT_TRUE(pc->storage().getVolumeInformation("F:\\", cd)) << "an ISO 9660 volume";
    EXPECT_EQ(cd.fileSystemName, "CDFS");
    EXPECT_EQ(cd.label, "DATAKITE");
    const Handle serial = pc->files().openFileForReading("F:\\serial");
    ASSERT_NE(serial, kInvalidHandle);
    uint8_t bytes[41];
    uint32_t read = 0;
    ASSERT_TRUE(pc->files().readFile(serial, bytes, sizeof bytes, &read));
    // A 41-byte buffer getting 40 bytes shows the serial file is exactly 40 bytes long.
    EXPECT_EQ(read, 40u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), 40),
              "DK0123456789ABCDQor     Datakite        ");
    pc->files().closeFile(serial);

    auto messages = drain();
    ASSERT_EQ(messages.size(), 3u);
    // Bit n of the unit mask is letter 'A' + n, so bit 4 is E and bit 5 is F.
    EXPECT_EQ(messages[0].unitMask, 1u << 4);
    EXPECT_EQ(messages[1].unitMask, 1u << 5);
    EXPECT_EQ(messages[2].path, plugged.hidPath);
    EXPECT_EQ(messages[2].event, kDbtDeviceArrival);

    board->unplug(plugged);
    EXPECT_EQ(pc->storage().getDriveType("E:\\"), kDriveNoRootDir) << "letters freed";
    EXPECT_EQ(pc->files().openFileForReading("F:\\serial"), kInvalidHandle);
    EXPECT_TRUE(key->isGone());
    messages = drain();
    // Removal also gives three messages, volumes first and the HID interface last.
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0].event, kDbtDeviceRemoveComplete);
    EXPECT_EQ(messages[2].path, plugged.hidPath);
    EXPECT_EQ(pc->hidBus().device(plugged.hidPath), nullptr);

    // The same key object can be plugged again after unplug.
    plugged = board->plugKey(key);
    EXPECT_FALSE(key->isGone()) << "plugged in again";
}

TEST_F(SimPlugBoardTest, WindowsMeRecordsTheVolumesDriveLetters) {
    install(Family::WinMe);
    auto key = std::make_shared<SimKey>();
    PluggedDevice plugged = board->plugKey(key);
    const std::string path =
        "Enum\\SCSI\\QOR_____DATAKITE________4.30\\"
        "USBSTOR&DISK&VEN_QOR&PROD_DATAKITE&REV_4.30&DK0123456789ABCD&0";
    RegistryValue letter;
    ASSERT_EQ(readRegistryValue(pc->registry(), kHKeyLocalMachine, path,
                                "CurrentDriveLetterAssignment", letter),
              kErrorSuccess);
    EXPECT_EQ(letter.asText(), "E");
    board->unplug(plugged);
    ASSERT_EQ(readRegistryValue(pc->registry(), kHKeyLocalMachine, path,
                                "CurrentDriveLetterAssignment", letter),
              kErrorSuccess);
    // Unplugging leaves the value in place but empties it.
    EXPECT_EQ(letter.asText(), "");
}

TEST_F(SimPlugBoardTest, ATakenLetterPlugsNothing) {
    install(Family::WinXP);
    KeyPlug onC;
    onC.letter = 'C';
    PluggedDevice plugged = board->plugKey(std::make_shared<SimKey>(), onC);
    // With C already in use, nothing is plugged: the storage id is 0, there is no HID path and no
    // message is sent.
    EXPECT_EQ(plugged.storageId, 0u);
    EXPECT_TRUE(plugged.hidPath.empty());
    EXPECT_TRUE(drain().empty());
}

}  // namespace
}  // namespace machine::sim
