// The facade's queries that ask the key, fed arbitrary replies (the input's form:
// common/SimKeyBench.h): READ CAPACITY, DepositAreaInfo (0x0040), the device status (0x0360)
// and the feature query (0x004A). A failed query leaves its documented output; an answered one
// stays within what the query can say.
#include <cstdint>

#include "common/FuzzCheck.h"
#include "common/SimKeyBench.h"
#include "sdk/core/DeviceHandle.h"
#include "sdk/format/DepositAreaInfo.h"
#include "sdk/transport/DeviceQueries.h"

namespace {

void run(const uint8_t* data, size_t size, std::vector<uint8_t>* recording) {
    zdfuzz::SimKeyBench bench(data, size, recording, zdfuzz::Replies::Scsi);
    sdk::DeviceRecord record = bench.KeyRecord();
    const sdk::DeviceHandle handle(&record);

    uint64_t bytes = 1;
    if (sdk::GetCapacity(handle, &bytes) != 0) zdfuzz::require(bytes == 0, "a failed capacity is 0");
    uint32_t flags = 99;
    if (sdk::GetDeviceFlags(handle, &flags) == 0) zdfuzz::require(flags <= 15, "four device flags");
    bool feature = false;
    sdk::GetFeatureFlag(handle, &feature);

    // The engine's reading of a DepositAreaInfo reply, on the input itself.
    const std::span<const uint8_t> reply(data + 2, size - 2);
    uint64_t usable = 3, reserved = 5;
    if (sdk::DepositAreaFromReply(reply, usable, reserved)) {
        zdfuzz::require(usable % 512 == 0 && reserved % 512 == 0, "whole sectors");
    } else {
        zdfuzz::require(usable == 3 && reserved == 5, "a refused reply leaves the outputs");
    }
    uint8_t flag = 7;
    if (sdk::DepositFlagFromReply(reply, flag)) zdfuzz::require(flag <= 1, "the deposit flag is 0 or 1");
}

}  // namespace

ZD_BENCH_FUZZER(run)
