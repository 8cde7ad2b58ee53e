// The start-up disk's request: partition type 6 above 262,140 usable sectors.
#include <gtest/gtest.h>

#include <array>

#include "bootutility/job/BootableFormatRequest.h"

namespace jobtest {
namespace {

using bootutility::job::CBootableFormatRequest;

struct TypeCase {
    uint64_t usableBytes;
    uint8_t type;
};

class PartitionTypeHook : public ::testing::TestWithParam<TypeCase> {};

TEST_P(PartitionTypeHook, TypeSixAboveTheBoundOnly) {
    std::array<uint8_t, 512> mbr{};
    mbr[0x1C2] = 0x0E;
    std::array<uint8_t, 512> expected = mbr;
    expected[0x1C2] = GetParam().type;
    std::array<uint8_t, 512> boot{};
    boot.fill(0xA5);
    CBootableFormatRequest request(GetParam().usableBytes);
    request.AdjustLayout(mbr.data(), boot.data());
    EXPECT_EQ(mbr, expected);
    std::array<uint8_t, 512> untouched{};
    untouched.fill(0xA5);
    EXPECT_EQ(boot, untouched);  // the boot sector is left as built
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, PartitionTypeHook,
    ::testing::Values(TypeCase{0, 0x0E},                          // the area could not be read
                      TypeCase{262140ull * 512, 0x0E},
                      TypeCase{262140ull * 512 + 511, 0x0E},      // whole sectors count
                      TypeCase{262141ull * 512, 6},
                      TypeCase{262300ull * 512, 6},
                      TypeCase{(1ull << 32) * 512, 6},            // low 32 bits of the count 0
                      TypeCase{((1ull << 32) + 5) * 512, 6}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

}  // namespace
}  // namespace jobtest
