#pragma once
// A simulated PC for the window tests: a Windows family, the SDK started on it, and keys
// attached at drive letters with their records filled as discovery fills them. A key can be
// formatted by the SDK's engine first, so that its volume has a size the system can tell.
#include <gtest/gtest.h>

#include <memory>

#include "machine/Machine.h"
#include "machine/sim/SimMachine.h"
#include "machine/sim/storage/SimStorageStack.h"
#include "os/DebugOutput.h"
#include "sdk/core/DeviceRecord.h"
#include "sdk/core/SdkInit.h"
#include "sdk/format/FormatRequest.h"
#include "sdk/format/RunFormat.h"
#include "sdk/transport/DeviceFile.h"
#include "sdk/transport/SectorAccessInstance.h"

namespace uitest {

using machine::sim::Family;
using machine::sim::KeySettings;
using machine::sim::SimKey;

struct SimPcKey {
    std::shared_ptr<SimKey> key;
    machine::sim::AttachedKeyId id = 0;
    sdk::DeviceRecord record;
    sdk::DeviceHandle handle() { return sdk::DeviceHandle(&record); }
};

class SimPc {
public:
    explicit SimPc(Family family = Family::WinXP) {
        pc_ = machine::sim::SimMachine::install(family);
        sdk::SdkInit();
    }
    ~SimPc() {
        sdk::SdkFini();
        machine::setCurrent(nullptr);
    }

    // A key at letter; formatted: with a FAT volume written by the SDK's engine.
    std::unique_ptr<SimPcKey> attach(char letter, KeySettings settings = {}, bool formatted = false) {
        auto k = std::make_unique<SimPcKey>();
        k->key = std::make_shared<SimKey>(settings);
        k->id = pc_->storageStack().attachKey(machine::sim::KeyAttachment::removable(letter, k->key));
        EXPECT_NE(k->id, 0u);
        k->record.SetDeviceType(sdk::kDeviceTypeRemovable);
        k->record.SetStatus(sdk::kStatusConnected);
        k->record.SetFirmware(sdk::FirmwareVersion::Parse(settings.firmware));
        for (char l : pc_->storageStack().driveLettersOf(k->id)) k->record.SetDrive(unsigned(l - 'A'));
        if (formatted) {
            sdk::DeviceFile file(&k->record);
            sdk::FormatRequest request;
            EXPECT_NE(file.Open(sdk::kPathKindAny), machine::kInvalidHandle);
            EXPECT_EQ(sdk::RunFormat(sdk::GetSectorAccess(), file.Handle(), &request, nullptr, {}), 0u);
        }
        return k;
    }

    machine::sim::SimMachine& machine() { return *pc_; }

private:
    os::DebugOutputCapture quiet_;  // the SDK's log lines stay off the test output
    std::shared_ptr<machine::sim::SimMachine> pc_;
};

}  // namespace uitest
