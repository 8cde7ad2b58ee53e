#pragma once
// A simulated PC of some family with one key attached at E:, the SDK started on it, and the
// key's record as discovery would fill it (drive mask; on Windows Me the ASPI address in its
// path slots): common/KeyPc.h, with the transport tests' helpers. Every test starts with fresh
// process-wide objects.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "common/KeyPc.h"
#include "machine/AddressWindow.h"
#include "machine/Machine.h"
#include "machine/sim/SimMachine.h"
#include "machine/sim/storage/SimAspiLibrary.h"
#include "machine/sim/storage/SimStorageStack.h"
#include "os/DebugOutput.h"
#include "sdk/core/DeviceRecord.h"
#include "sdk/discovery/SdkInit.h"
#include "sdk/transport/CSCSIExecWinMe.h"
#include "sdk/transport/ScsiExecutorChoice.h"

namespace transporttest {

using machine::sim::AttachedKeyId;
using machine::sim::Family;
using machine::sim::IoRequestRecord;
using machine::sim::KeyAttachment;
using machine::sim::KeySettings;
using machine::sim::MachineDescription;
using machine::sim::SimKey;
using machine::sim::SimMachine;
using machine::sim::SimStorageStack;
using Bytes = std::vector<uint8_t>;

inline uint32_t le32(const Bytes& b, size_t at) {
    return uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 |
           uint32_t{b[at + 3]} << 24;
}

inline Bytes slice(const Bytes& b, size_t at, size_t n) {
    return Bytes(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at + n));
}

// The device requests of one control code.
inline std::vector<IoRequestRecord> withCode(const std::vector<IoRequestRecord>& all, uint32_t code) {
    std::vector<IoRequestRecord> out;
    for (const auto& r : all)
        if (r.kind == IoRequestRecord::Kind::DeviceIoControl && r.code == code) out.push_back(r);
    return out;
}

class TransportTest : public ::testing::Test, protected zdtest::KeyPc {
protected:
    void TearDown() override { stopPc(); }

    // Installs the PC, attaches key at letter and starts the SDK.
    void start(MachineDescription description, std::shared_ptr<SimKey> key = nullptr,
               char letter = 'E') {
        this->key = key ? std::move(key) : std::make_shared<SimKey>();
        installPc(std::move(description));
        keyId = attachKey(this->key, letter);
        ASSERT_NE(keyId, 0u);
        startSdk();
        fillRecord(record, keyId);
    }

    // The record of an attached key (with the firmware of the test's key).
    void fillRecord(sdk::DeviceRecord& r, AttachedKeyId id) {
        KeyPc::fillRecord(r, id, key->settings());
    }

    std::vector<IoRequestRecord> requests() { return stack().requestLog().entries(); }
    void initAspi() { ASSERT_TRUE(sdk::ScsiExecutorChoice::Instance().Executor()->Prepare()); }

    // Whether a line the SDK logged holds text.
    bool logged(const std::string& text) const {
        for (const auto& line : capture.lines())
            if (line.find(text) != std::string::npos) return true;
        return false;
    }

    std::shared_ptr<SimKey> key;
    AttachedKeyId keyId = 0;
    sdk::DeviceRecord record;
};

}  // namespace transporttest
