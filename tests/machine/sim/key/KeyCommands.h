/*
 * Builds the command blocks that the tests send, and wraps SimKey::execute so that one call
 * returns the result together with its reply buffer. send supplies a zero-filled buffer, so any
 * byte the key leaves untouched reads back as 0. sendOut hands the given bytes to the key as
 * outgoing data. pattern makes sector data that differs by LBA and by seed. storedSectors reads
 * the storage directly rather than through execute, so faults and the command log play no part in
 * it. le32, be32 and text pull fields out of replies at fixed offsets.
 */
#pragma once
// Command blocks as the SDK builds them, and a one-call way to send one to a simulated key.
#include <cstdint>
#include <string>
#include <vector>

#include "machine/sim/key/SimKey.h"

namespace keytest {

using machine::sim::CommandResult;
using machine::sim::DataDirection;
using machine::sim::SimKey;
using Bytes = std::vector<uint8_t>;

// The allocation length sits in byte 4: 96 for INQUIRY and 18 for REQUEST SENSE.
inline Bytes inquiryCdb() { return {0x12, 0, 0, 0, 96, 0}; }
inline Bytes requestSenseCdb() { return {0x03, 0, 0, 0, 18, 0}; }
inline Bytes readCapacityCdb() { return {0x25, 0, 0, 0, 0, 0, 0, 0, 0, 0}; }
inline Bytes modeSensePage5Cdb() { return {0x5A, 0, 0x05, 0, 0, 0, 0, 0, 38, 0}; }
inline Bytes identifyCdb() { return {0xA3, 0x05, 0, 0, 0, 0, 0, 0, 0, 47, 0, 0}; }

inline Bytes blockCdb(uint8_t opcode, uint32_t lba, uint16_t count) {
    // The LBA goes big-endian into bytes 2 to 5 and the count into bytes 7 and 8. For example, lba
    // 249990 with count 10 gives 0x00 0x03 0xD0 0x86 and 0x00 0x0A.
    return {opcode,
            0,
            static_cast<uint8_t>(lba >> 24),
            static_cast<uint8_t>(lba >> 16),
            static_cast<uint8_t>(lba >> 8),
            static_cast<uint8_t>(lba),
            0,
            static_cast<uint8_t>(count >> 8),
            static_cast<uint8_t>(count),
            0};
}
inline Bytes read10Cdb(uint32_t lba, uint16_t count) { return blockCdb(0x28, lba, count); }
inline Bytes write10Cdb(uint32_t lba, uint16_t count) { return blockCdb(0x2A, lba, count); }

inline Bytes vendorCdb(uint16_t code) {
    // The code goes little-endian into bytes 1 and 2, and the block is 14 bytes long with four
    // fixed bytes at 10 to 13.
    return {0xFF, static_cast<uint8_t>(code), static_cast<uint8_t>(code >> 8), 0, 0, 0, 0, 0, 0,
            0,    'T',  'O',  'R',  'M'};
}

struct Answer {
    CommandResult result;
    Bytes data;
};

// Sends cdb with a zero-filled buffer of length bytes.
inline Answer send(SimKey& key, const Bytes& cdb, size_t length,
                   DataDirection direction = DataDirection::In) {
    Answer a{{}, Bytes(length, 0)};
    a.result = key.execute(cdb, a.data, direction);
    return a;
}

inline CommandResult sendOut(SimKey& key, const Bytes& cdb, Bytes data) {
    return key.execute(cdb, data, DataDirection::Out);
}

// n sectors whose bytes tell their LBA and the seed apart.
inline Bytes pattern(uint32_t lba, uint32_t sectors, uint8_t seed) {
    Bytes b(size_t{sectors} * 512);
    for (size_t i = 0; i < b.size(); ++i) {
        // With lba 7 and seed 9, byte 0 is 9 + 49 = 58. Byte 512, in sector 8, is 9 + 56 + 6656 =
        // 6721, which wraps to 65.
        b[i] = static_cast<uint8_t>(seed + (lba + i / 512) * 7 + i * 13);
    }
    return b;
}

inline Bytes storedSectors(SimKey& key, uint32_t lba, uint32_t count) {
    Bytes b(size_t{count} * 512);
    key.storage()->read(lba, b);
    return b;
}

inline uint32_t le32(const Bytes& b, size_t offset) {
    return uint32_t{b[offset]} | uint32_t{b[offset + 1]} << 8 | uint32_t{b[offset + 2]} << 16 |
           uint32_t{b[offset + 3]} << 24;
}

inline uint32_t be32(const Bytes& b, size_t offset) {
    return uint32_t{b[offset]} << 24 | uint32_t{b[offset + 1]} << 16 |
           uint32_t{b[offset + 2]} << 8 | uint32_t{b[offset + 3]};
}

inline std::string text(const Bytes& b, size_t offset, size_t length) {
    // The bytes are copied as they are, so padding spaces and zeros stay in the result.
    return std::string(b.begin() + static_cast<long>(offset),
                       b.begin() + static_cast<long>(offset + length));
}

}  // namespace keytest
