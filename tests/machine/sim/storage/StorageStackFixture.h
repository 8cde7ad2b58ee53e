/*
 * Provides the fixture the storage tests share. build makes a SimMachine and must run before
 * attach, stack or open, which all reach it through pc. attach puts a key at a drive letter and
 * keeps it in key, and control and fsctl call deviceIoControl and turn its outcome into 0 or the
 * last error. The free helpers lay out, byte by byte and little-endian, the blocks a caller hands
 * to DeviceIoControl.
 */
#pragma once
// A simulated PC with keys attached, and the blocks a caller hands to DeviceIoControl.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "machine/AddressWindow.h"
#include "machine/LastError.h"
#include "machine/ScsiPassThrough.h"
#include "machine/Storage.h"
#include "machine/SystemErrors.h"
#include "machine/sim/SimMachine.h"
#include "machine/sim/storage/SimStorageStack.h"

namespace storagetest {

using namespace machine;
using namespace machine::sim;
using Bytes = std::vector<uint8_t>;

constexpr uint32_t kReadWrite = kGenericRead | kGenericWrite;
constexpr uint32_t kShareAll = kFileShareRead | kFileShareWrite;

// Writes little-endian, so put32(p, 0x10200) writes 00 02 01 00.
inline void put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// A pass-through block as the port driver expects it: 44-byte header, sense at 48, 80 bytes.
inline Bytes passThroughBlock(const Bytes& cdb, uint32_t length, uint8_t dataIn, uint32_t buffer) {
    // The offsets are length 0, CDB length 6, sense length 7, dataIn 8, transfer length 12,
    // time-out 16, buffer 20, sense offset 24 and CDB from 28; sense at 48 for 24 bytes ends at
    // 72, inside the 80.
    Bytes b(80, 0);
    b[0] = 44;
    b[6] = static_cast<uint8_t>(cdb.size());
    b[7] = 24;
    b[8] = dataIn;
    put32(&b[12], length);
    put32(&b[16], 10);
    put32(&b[20], buffer);
    put32(&b[24], 48);
    // At most 16 CDB bytes are copied, though byte 6 records the full size.
    std::memcpy(&b[28], cdb.data(), std::min<size_t>(cdb.size(), 16));
    return b;
}

inline Bytes read10(uint32_t lba, uint8_t count) {
    // The LBA is big-endian in bytes 2 to 5 and the count sits in byte 8, so 260000 becomes 00 03
    // F7 A0.
    return {0x28, 0, uint8_t(lba >> 24), uint8_t(lba >> 16), uint8_t(lba >> 8), uint8_t(lba), 0, 0, count, 0};
}

class StorageStackTest : public ::testing::Test {
protected:
    void build(MachineDescription d) { pc = std::make_shared<SimMachine>(std::move(d)); }
    AttachedKeyId attach(char letter, std::shared_ptr<SimKey> k = nullptr) {
        if (!k) k = std::make_shared<SimKey>();
        // key is set before attachKey, so it names the last key offered even when the attach is
        // refused.
        key = k;
        return stack().attachKey(KeyAttachment::removable(letter, k));
    }
    SimStorageStack& stack() { return pc->storageStack(); }
    Handle open(const std::string& path, uint32_t access = kReadWrite, uint32_t share = kShareAll) {
        return stack().createFile(path, access, share, kOpenExisting, 0);
    }
    // DeviceIoControl with the same block as input and output; the last error, or 0.
    uint32_t control(Handle h, uint32_t code, Bytes& block, uint32_t inSize, uint32_t outSize) {
        // The error is cleared first so a failure returns its own, and a success returns 0
        // whatever the error holds.
        setLastError(0);
        uint32_t returned = 0;
        return stack().deviceIoControl(h, code, block.data(), inSize, block.data(), outSize, &returned)
                   ? 0
                   : getLastError();
    }
    uint32_t fsctl(Handle h, uint32_t code) {
        return stack().deviceIoControl(h, code, nullptr, 0, nullptr, 0, nullptr) ? 0 : getLastError();
    }

    std::shared_ptr<SimMachine> pc;
    std::shared_ptr<SimKey> key;
};

}  // namespace storagetest
