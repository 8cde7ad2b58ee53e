// Reading the key's DepositAreaInfo reply.
#include <gtest/gtest.h>

#include <array>

#include "sdk/format/DepositAreaInfo.h"

namespace {

// Builds a 20-byte reply with the total at bytes 4..7, the reserved count at 8..11 and the flag
// word at 12..15, each least significant byte first; 250000 (0x0003D090) becomes 90 D0 03 00.
std::array<uint8_t, 20> reply(uint32_t total, uint32_t reserved, uint32_t flag) {
    std::array<uint8_t, 20> r{};
    for (int i = 0; i < 4; ++i) {
        r[4 + i] = static_cast<uint8_t>(total >> (8 * i));
        r[8 + i] = static_cast<uint8_t>(reserved >> (8 * i));
        r[12 + i] = static_cast<uint8_t>(flag >> (8 * i));
    }
    r[0] = r[16] = 0xEE;  // bytes the engine does not read
    return r;
}

TEST(DepositAreaInfo, AreaInBytes) {
    uint64_t usable = 0, reserved = 0;
    ASSERT_TRUE(sdk::DepositAreaFromReply(reply(250000, 2048, 0), usable, reserved));
    // Usable is total minus reserved, counted in 512-byte sectors: (250000 - 2048) * 512 =
    // 126,951,424 bytes.
    EXPECT_EQ(usable, (250000ull - 2048) * 512);
    EXPECT_EQ(reserved, 2048ull * 512);
}

TEST(DepositAreaInfo, KeysOf4GiBAndMoreDoNotWrap) {
    uint64_t usable = 0, reserved = 0;
    ASSERT_TRUE(sdk::DepositAreaFromReply(reply(16777216, 0, 0), usable, reserved));
    // 16,777,216 sectors of 512 bytes is 2^24 * 2^9 = 2^33 bytes (8 GiB), which only a 64-bit
    // product holds.
    EXPECT_EQ(usable, 8ull << 30);
}

TEST(DepositAreaInfo, UnusableRepliesLeaveTheOutputs) {
    uint64_t usable = 7, reserved = 8;
    const auto shortReply = reply(250000, 0, 0);
    EXPECT_FALSE(sdk::DepositAreaFromReply({shortReply.data(), 19}, usable, reserved));
    // A reserved count larger than the total (101 against 100) is refused just like a 19-byte
    // reply.
    EXPECT_FALSE(sdk::DepositAreaFromReply(reply(100, 101, 0), usable, reserved));
    EXPECT_EQ(usable, 7u);
    EXPECT_EQ(reserved, 8u);
    uint8_t flag = 9;
    EXPECT_FALSE(sdk::DepositFlagFromReply({shortReply.data(), 19}, flag));
    EXPECT_EQ(flag, 9);
}

TEST(DepositAreaInfo, FlagIsAnyNonzeroWord) {
    // 0x01000000 shows that a word whose only set bit is in its top byte still counts as set.
    for (const auto& [word, expected] : {std::pair<uint32_t, uint8_t>{0, 0}, {1, 1},
                                         {0x01000000, 1}, {0xFFFFFFFF, 1}}) {
        uint8_t flag = 7;
        ASSERT_TRUE(sdk::DepositFlagFromReply(reply(250000, 0, word), flag));
        EXPECT_EQ(flag, expected) << word;
    }
}

}  // namespace
