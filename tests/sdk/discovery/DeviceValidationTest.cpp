/*
 * Checks ValidateDevice against simulated keys plugged as volumes on a simulated PC of a chosen
 * family. Each test sets the key's INQUIRY, identify and firmware answers, builds the record a
 * volume arrival makes, and checks the verdict and the fields ValidateDevice writes into that
 * record. The fixture keeps the key and the record as members, so later checks can read the key's
 * command log and the filled record. Other cases cover failing commands, the retry on Windows 98,
 * a unit whose type differs from its volume, and PCs without raw volume access, where a volume
 * serial or a CD serial file decides.
 */
#include <gtest/gtest.h>

#include "HidKeyFixture.h"
#include "common/CaseName.h"
#include "machine/sim/plug/FactoryVolume.h"
#include "machine/sim/storage/SimStorageStack.h"
#include "sdk/core/Facade.h"
#include "sdk/discovery/DeviceValidation.h"
#include "sdk/discovery/DeviceValidatorSCSI.h"
#include "sdk/core/RawDiskAccess.h"

namespace sdk::test {
namespace {

using machine::sim::Family;
using machine::sim::KeySettings;

// Sets only the two INQUIRY texts, the firmware and the identify manufacturer. Every other field
// keeps its KeySettings default, and the identify manufacturer defaults to "Kolvanex".
KeySettings keySettings(const std::string& vendor, const std::string& product,
                        const std::string& firmware, const std::string& identifyManufacturer = "Kolvanex") {
    KeySettings s;
    s.inquiryVendor = vendor;
    s.inquiryProduct = product;
    s.firmware = firmware;
    s.identifyManufacturer = identifyManufacturer;
    return s;
}

class DeviceValidationTest : public HidKeyTest {
protected:
    // Replaces key and record on every call and returns the verdict. The record stays filled, so
    // the caller can check Serial() or Firmware() afterwards.
    uint32_t validateVolume(KeySettings settings, uint32_t type = kDeviceTypeRemovable) {
        key = keyWith(std::move(settings));
        plugVolume(key);
        record = volumeRecord('E', type);
        return ValidateDevice(record, platform());
    }

    // Kept after validateVolume returns so a test can inspect commandLog() of the key it just
    // validated.
    std::shared_ptr<machine::sim::SimKey> key;
    DeviceRecord record;
};

TEST_F(DeviceValidationTest, ADatakiteIsValidAndItsRecordFilled) {
    start(Family::WinXP);
    // The validated path below needs raw disk access; the hidOnly tests further down cover the
    // other path.
    ASSERT_TRUE(HasRawDiskAccess());
    KeySettings s;
    // Only the firmware is changed; the default settings answer with the Qor Datakite identity
    // asserted below.
    s.firmware = "4.30A";
    ASSERT_EQ(validateVolume(s), kVerdictValid);
    EXPECT_EQ(record.Manufacturer(), "Qor") << "INQUIRY's padding blanks are not part of it";
    EXPECT_EQ(record.Product(), "Datakite");
    EXPECT_EQ(record.Serial(), "DK0123456789ABCD");
    EXPECT_EQ(record.Firmware().Text(), "4.30A") << "from the identify reply, suffix included";
    EXPECT_EQ(record.Status(), kStatusConnected);
}

// Below 2.70 the INQUIRY texts decide (by prefix) and the serial comes from 0x0100; from 2.70
// on the identify reply must name the maker's product.
TEST_F(DeviceValidationTest, AcceptedIdentitiesByFirmware) {
    struct Case {
        const char* what;
        KeySettings settings;
        uint32_t verdict;
    };
    // The pairs show the rule: Brevik passes at 2.50 but fails at 2.70, where its identify reply
    // names Brevik. Qor passes at 4.30 but fails at 2.51. Revision 1.90 fails, and so does an
    // identify reply from another maker.
    const Case cases[] = {
        {"Brevik at 2.50", keySettings("Brevik", " Flash Drive", "2.50", "Brevik"), kVerdictValid},
        {"Brevik at 2.70", keySettings("Brevik", " Flash Drive", "2.70", "Brevik"), kVerdictInvalid},
        {"Kolvanex at 2.00", keySettings("Kolvanex", "Tessarion", "2.00"), kVerdictValid},
        {"Oltra at 2.51", keySettings("Oltra", "Storage Unit 8", "2.51"), kVerdictValid},
        {"Qor at 2.51", keySettings("Qor", "Datakite", "2.51"), kVerdictInvalid},
        {"revision 1.90", keySettings("Kolvanex", "Tessarion", "1.90"), kVerdictInvalid},
        {"identify of another maker", keySettings("Qor", "Datakite", "4.30", "Generic"), kVerdictInvalid},
    };
    start(Family::WinXP);
    for (const Case& c : cases) {
        EXPECT_EQ(validateVolume(c.settings), c.verdict) << c.what;
        if (c.verdict == kVerdictValid) {
            EXPECT_EQ(record.Serial(), "DK0123456789ABCD") << c.what;
            EXPECT_EQ(record.Firmware().Text(), c.settings.firmware) << c.what;
            bool askedDeviceInfo = false;
            for (const auto& logged : key->commandLog())
                askedDeviceInfo |= logged.opcode() == 0xFF && logged.cdb[1] == 0x00 && logged.cdb[2] == 0x01;
            EXPECT_TRUE(askedDeviceInfo) << c.what << ": the serial comes from vendor command 0x0100";
        }
        // Removes the key just plugged, so the next case plugs its own key at E without this one
        // still attached.
        pc->storageStack().detachKey(pc->storageStack().attachedKeys().back());
    }
}

TEST_F(DeviceValidationTest, TheIdentifyCommandAsksWhatTheFirmwareSends) {
    // The identify length is not monotonic in the version: 2.79 asks 40, 2.80 asks 47, 3.00 asks
    // 46, 4.01 drops back to 40, and 4.29 asks 46.
    const std::pair<const char*, uint32_t> cases[] = {
        {"2.70", 40}, {"2.79", 40}, {"2.80", 47}, {"3.00", 46}, {"4.01", 40}, {"4.29", 46}, {"4.30", 47}};
    start(Family::WinXP);
    for (const auto& [firmware, length] : cases) {
        EXPECT_EQ(validateVolume(keySettings("Qor", "Datakite", firmware)), kVerdictValid) << firmware;
        uint32_t asked = 0;
        for (const auto& logged : key->commandLog())
            if (logged.opcode() == 0xA3) asked = logged.dataLength;
        EXPECT_EQ(asked, length) << firmware;
        pc->storageStack().detachKey(pc->storageStack().attachedKeys().back());
    }
    // 2.75 lies between table rows 2.70 and 2.79 and gets the same 40.
    EXPECT_EQ(CDeviceValidatorSCSI::IdentifyLength(FirmwareVersion::Parse("2.75")), 40u);
}

TEST_F(DeviceValidationTest, UnansweredCommandsLeaveTheVerdictOpenOrRefuse) {
    start(Family::WinXP);
    KeySettings s;
    key = keyWith(s);
    plugVolume(key);
    record = volumeRecord('E');
    key->failCommand(3);  // INQUIRY, identify, then REQUEST SENSE (firmware 4.30)
    EXPECT_EQ(ValidateDevice(record, platform()), kVerdictUndecided) << "REQUEST SENSE failed";
    // The first command, INQUIRY, fails. On the NT family that refuses the device outright, unlike
    // the Windows 98 retry below.
    key->failCommand(1);
    EXPECT_EQ(ValidateDevice(record, platform()), kVerdictInvalid)
        << "INQUIRY failed on the NT family";
    // Nothing is plugged at K, so the volume cannot be opened and the verdict stays open.
    DeviceRecord nowhere = volumeRecord('K');
    EXPECT_EQ(ValidateDevice(nowhere, platform()), kVerdictUndecided)
        << "a volume that cannot be opened";
}

TEST_F(DeviceValidationTest, OnWindows98AFailedInquiryIsTriedAgain) {
    start(Family::Win98);
    key = keyWith(KeySettings{});
    plugVolume(key);
    record = volumeRecord('E');
    key->failCommand(1);
    // The failed INQUIRY gives an undecided verdict here. The second call succeeds because the
    // injected failure has been used up.
    EXPECT_EQ(ValidateDevice(record, platform()), kVerdictUndecided);
    EXPECT_EQ(ValidateDevice(record, platform()), kVerdictValid);
}

struct UnitTypeCase {
    // Lets gtest print a case through the shared printer when a parameterised run fails.
    friend void PrintTo(const UnitTypeCase& c, std::ostream* out) { zdtest::printCase(c, out); }
    Family family;
    uint32_t verdict;
};

class UnitTypeTest : public DeviceValidationTest,
                     public ::testing::WithParamInterface<UnitTypeCase> {};

TEST_P(UnitTypeTest, AVolumeOfAnotherTypeThanItsUnitIsRefusedButOn98SE) {
    KeySettings cdUnit;
    // The unit reports peripheral type 5 while validateVolume builds a removable record, so unit
    // and volume disagree.
    cdUnit.peripheralType = 5;
    start(GetParam().family);
    EXPECT_EQ(validateVolume(cdUnit), GetParam().verdict);
}

INSTANTIATE_TEST_SUITE_P(DeviceValidation, UnitTypeTest,
                         ::testing::Values(UnitTypeCase{Family::WinXP, kVerdictInvalid},
                                           UnitTypeCase{Family::Win98SE, kVerdictValid}),
                         zdtest::CaseName());

TEST_F(DeviceValidationTest, WithoutRawAccessARemovableKeyIsKnownByItsVolumeSerial) {
    // hidOnly forbids raw volume opens and removes the device-open service, so validation cannot
    // send commands to the key.
    start(hidOnly(Family::WinXP));
    ASSERT_FALSE(HasRawDiskAccess());
    key = keyWith(KeySettings{});
    // The factory volume carries volume serial 0xDEADBEEF. The record's serial is its decimal
    // text, 3735928559.
    ASSERT_TRUE(machine::sim::writeFactoryVolume(*key->storage(), key->settings().sectorCount, 0xDEADBEEF));
    plugVolume(key);
    record = volumeRecord('E');
    ASSERT_EQ(ValidateDevice(record, platform()), kVerdictValid);
    EXPECT_EQ(record.Serial(), "3735928559");
    EXPECT_EQ(record.Status(), kStatusVolumeSerialOnly);
    EXPECT_EQ(GetDeviceStatus(DeviceHandle(&record)), 12u);
    EXPECT_TRUE(key->commandLog().empty()) << "no command reaches the key";

    // A key with nothing written to it has no volume information, so the volume serial path has
    // nothing to go on.
    auto blank = keyWith(KeySettings{});
    plugVolume(blank, 'G');
    DeviceRecord unformatted = volumeRecord('G');
    EXPECT_EQ(ValidateDevice(unformatted, platform()), kVerdictInvalid) << "no volume information";
}

TEST_F(DeviceValidationTest, WithoutRawAccessACdRomVolumeIsKnownByItsSerialFile) {
    start(hidOnly(Family::WinXP));
    key = keyWith(KeySettings{});
    plugVolume(key, 'E', 'F');
    record = volumeRecord('F', kDeviceTypeCdRom);
    ASSERT_EQ(ValidateDevice(record, platform()), kVerdictValid);
    EXPECT_EQ(record.Serial(), "DK0123456789ABCD");
    EXPECT_EQ(record.Manufacturer(), "Qor     ");  // the fields as the file holds them
    EXPECT_EQ(record.Product(), "Datakite        ");
    EXPECT_EQ(record.Firmware().Text(), "1.11");
    EXPECT_TRUE(logged("CDeviceValidatorCD - device DK0123456789ABCD validation ok"));

    struct Case {
        const char* what;
        std::vector<machine::sim::IsoFile> files;
    };
    // The file layout is a 16-character serial, an 8-character maker field "Qor     " and
    // "Datakite", 32 bytes in all. The first refused case keeps only 30 of them.
    const std::string text = "DK0123456789ABCDQor     Datakite";
    const Case refused[] = {
        {"30 bytes", {{"serial", std::vector<uint8_t>(text.begin(), text.begin() + 30)}}},
        {"no serial file", {{"readme.txt", {'h', 'i'}}}},
    };
    char letter = 'G';
    // Each case uses a fresh pair of letters, G/H then I/J. The volume takes the letter and the CD
    // takes the next one.
    for (const Case& c : refused) {
        machine::sim::KeyPlug plug;
        plug.letter = letter;
        plug.cdLetter = static_cast<char>(letter + 1);
        plug.cdFiles = c.files;
        plug.hidInterface = false;
        KeySettings other;
        // Gives each key a distinct 16-character serial, such as DK00000000000G00.
        other.serial = std::string("DK00000000000") + letter + "00";
        board->plugKey(keyWith(other), plug);
        DeviceRecord cd = volumeRecord(static_cast<char>(letter + 1), kDeviceTypeCdRom);
        EXPECT_EQ(ValidateDevice(cd, platform()), kVerdictInvalid) << c.what;
        letter = static_cast<char>(letter + 2);
    }
}

}  // namespace
}  // namespace sdk::test
