#pragma once
// The key's answer to DepositAreaInfo (vendor command 0x0040): 20 bytes, of which the engine
// reads the total and reserved sector counts and the deposit flag, all little-endian.
#include <cstdint>
#include <span>

namespace sdk {

constexpr uint16_t kDepositAreaInfoCommand = 0x0040;
constexpr uint32_t kDepositAreaInfoLength = 20;

// usableBytes = (total - reserved) x 512, reservedBytes = reserved x 512. False for a short reply
// or one that reserves more sectors than the key has; the outputs are then untouched.
bool DepositAreaFromReply(std::span<const uint8_t> reply, uint64_t& usableBytes,
                          uint64_t& reservedBytes);

// 1 when the flag word is nonzero, else 0; false for a short reply.
bool DepositFlagFromReply(std::span<const uint8_t> reply, uint8_t& flag);

}  // namespace sdk
