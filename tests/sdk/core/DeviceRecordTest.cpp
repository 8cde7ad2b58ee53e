/*
 * Checks DeviceRecord's own rules: its starting values, the range of drive numbers, the byte
 * widths of its identity texts with cuts that keep characters whole, a fixed number of path slots
 * and what ResetPaths clears. It also checks that a copy or an assignment carries every field plus
 * a set of API families that belong to the copy itself, so the copy still works after the source
 * is destroyed.
 */
#include <gtest/gtest.h>

#include <memory>

#include "sdk/core/DeviceRecord.h"

namespace sdk {
namespace {

TEST(DeviceRecord, StartsWithTheInitialValues) {
    // A new record holds -1 for handle, vendor, product and reserved, empty texts, no drives,
    // no-device status and the "other" type.
    const DeviceRecord r;
    EXPECT_EQ(r.Handle(), -1);
    EXPECT_EQ(r.Firmware(), FirmwareVersion{});
    EXPECT_EQ(r.Serial(), "");
    EXPECT_EQ(r.Manufacturer(), "");
    EXPECT_EQ(r.Product(), "");
    EXPECT_EQ(r.VendorId(), -1);
    EXPECT_EQ(r.ProductId(), -1);
    EXPECT_EQ(r.DriveMask(), 0u);
    EXPECT_EQ(r.Reserved(), -1);
    EXPECT_EQ(r.Status(), kStatusNoDevice);
    EXPECT_EQ(r.DeviceType(), kDeviceTypeOther);
    for (size_t slot = 0; slot < kPathSlots; ++slot) EXPECT_EQ(r.Path(slot), "");
    EXPECT_EQ(r.Apis().Size(), 0u);
}

TEST(DeviceRecord, DrivesBeyondZAreOutOfRangeAndChangeNothing) {
    DeviceRecord r;
    // Drive numbers 0 to 25 map to the letters A to Z as bits of the mask. Drive 25 sets bit 25.
    EXPECT_TRUE(r.SetDrive(0));
    EXPECT_TRUE(r.SetDrive(25));
    EXPECT_EQ(r.DriveMask(), 1u | 1u << 25);
    EXPECT_FALSE(r.SetDrive(26));
    EXPECT_FALSE(r.SetDrive(1000));
    // A mask with bit 26 is refused as a whole, so bit 4 in it is not applied either.
    EXPECT_FALSE(r.SetDriveMask(1u << 26 | 1u << 4));
    EXPECT_EQ(r.DriveMask(), 1u | 1u << 25);
    EXPECT_TRUE(r.HasDrive(25));
    EXPECT_FALSE(r.HasDrive(26));
    EXPECT_TRUE(r.SetDriveMask(1u << 4));
    EXPECT_EQ(r.DriveMask(), 1u << 4);
}

TEST(DeviceRecord, IdentityTextsKeepTheirWidth) {
    DeviceRecord r;
    // Worked widths: the serial keeps 16 bytes of 19, the manufacturer 8 bytes ("Qor Data" of 12),
    // and the product 16.
    r.SetSerial("0123456789ABCDEFXYZ");
    r.SetManufacturer("Qor Datakite");
    r.SetProduct("Datakite 2000 Flash Disk");
    EXPECT_EQ(r.Serial(), "0123456789ABCDEF");
    EXPECT_EQ(r.Manufacturer(), "Qor Data");
    EXPECT_EQ(r.Product(), "Datakite 2000 Fl");
    // "Qor S" is 5 bytes and each of the two characters after it is 2 bytes, 9 in all. Cutting at
    // 8 would split the second character, so the cut falls at 7 and only the first stays.
    r.SetManufacturer("Qor S\xC3\xBC\xC3\xBC");  // a cut never splits a character
    EXPECT_EQ(r.Manufacturer(), "Qor S\xC3\xBC");
}

TEST(DeviceRecord, PathSlotsByDeviceTypeAndTheReset) {
    DeviceRecord r;
    // Slots 0, 2, 4 and 6 are set. kPathSlots is one past the last slot, so it is refused on write
    // and reads as "".
    for (size_t slot : {0, 2, 4, 6}) EXPECT_TRUE(r.SetPath(slot, "p" + std::to_string(slot)));
    EXPECT_FALSE(r.SetPath(kPathSlots, "x"));
    EXPECT_EQ(r.Path(kPathSlots), "");
    r.ResetPaths();
    EXPECT_EQ(r.Path(0), "");
    EXPECT_EQ(r.Path(2), "");
    EXPECT_EQ(r.Path(6), "");
    // Slot 4 survives the reset while slots 0, 2 and 6 are cleared.
    EXPECT_EQ(r.Path(4), "p4");
}

TEST(DeviceRecord, CopyCarriesEveryFieldAndItsOwnFamilies) {
    // The original is on the heap so it can be destroyed after copying. Any pointer the copies
    // kept into it would then be left dangling.
    auto original = std::make_unique<DeviceRecord>();
    original->SetHandle(5);
    original->SetFirmware(FirmwareVersion::Parse("4.30B"));
    original->SetSerial("SERIAL0123456789");
    original->SetManufacturer("Qor");
    original->SetProduct("Datakite");
    original->SetVendorId(0x1234);
    original->SetProductId(0x5678);
    original->SetDriveMask(1u << 4 | 1u << 6);
    original->SetReserved(77);
    original->SetStatus(kStatusConnected);
    original->SetDeviceType(kDeviceTypeRemovable);
    original->SetPath(0, "\\\\?\\hid#vid_1234");
    original->SetPath(6, "\\\\.\\E:");
    original->BuildApiRegistry();

    const DeviceRecord copy(*original);
    DeviceRecord assigned;
    assigned = *original;
    original.reset();  // the copies must not lean on it

    // The cast only adds const, so both pointers share one type in the initializer list.
    for (const DeviceRecord* r : {&copy, const_cast<const DeviceRecord*>(&assigned)}) {
        EXPECT_EQ(r->Handle(), 5);
        EXPECT_EQ(r->Firmware().Text(), "4.30B");
        EXPECT_EQ(r->Serial(), "SERIAL0123456789");
        EXPECT_EQ(r->Manufacturer(), "Qor");
        EXPECT_EQ(r->Product(), "Datakite");
        EXPECT_EQ(r->VendorId(), 0x1234);
        EXPECT_EQ(r->ProductId(), 0x5678);
        EXPECT_EQ(r->DriveMask(), 1u << 4 | 1u << 6);
        EXPECT_EQ(r->Reserved(), 77);
        EXPECT_EQ(r->Status(), kStatusConnected);
        EXPECT_EQ(r->DeviceType(), kDeviceTypeRemovable);
        EXPECT_EQ(r->Path(0), "\\\\?\\hid#vid_1234");
        EXPECT_EQ(r->Path(6), "\\\\.\\E:");
        // 4.30B is at least 4.3, so all eight families are present. Each must point to the copy it
        // belongs to, not to the destroyed original.
        ASSERT_EQ(r->Apis().Size(), 8u);
        for (const auto& name : r->Apis().Names())
            EXPECT_EQ(r->Apis().Find(name)->Device(), r) << name;
    }
}

}  // namespace
}  // namespace sdk
