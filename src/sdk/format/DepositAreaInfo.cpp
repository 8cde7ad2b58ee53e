#include "sdk/format/DepositAreaInfo.h"

#include "sdk/format/LittleEndian.h"

namespace sdk {

bool DepositAreaFromReply(std::span<const uint8_t> reply, uint64_t& usableBytes,
                          uint64_t& reservedBytes) {
    if (reply.size() < kDepositAreaInfoLength) return false;
    const uint32_t total = le::get32(reply.data() + 4);
    const uint32_t reserved = le::get32(reply.data() + 8);
    if (reserved > total) return false;
    // In 64 bits: a key of 4 GiB or more has more bytes than 32 bits count.
    usableBytes = uint64_t{total - reserved} * 512;
    reservedBytes = uint64_t{reserved} * 512;
    return true;
}

bool DepositFlagFromReply(std::span<const uint8_t> reply, uint8_t& flag) {
    if (reply.size() < kDepositAreaInfoLength) return false;
    flag = le::get32(reply.data() + 12) != 0 ? 1 : 0;
    return true;
}

}  // namespace sdk
