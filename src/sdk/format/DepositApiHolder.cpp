/*
 * Holds a key's deposit, deposit-extension and twin families, looked up once from the key's API
 * registry, and answers two questions from the key's deposit area info. Both queries use only the
 * deposit family; each opens the key and sends the same vendor command again.
 */
#include "sdk/format/DepositApiHolder.h"

#include <array>
#include <cstring>
#include <span>

#include "sdk/core/ApiFamily.h"
#include "sdk/core/DeviceHandle.h"
#include "sdk/core/DeviceRecord.h"
#include "sdk/core/ResultCodes.h"
#include "sdk/format/DepositAreaInfo.h"
#include "sdk/transport/DeviceFile.h"
#include "sdk/transport/SendVendorCommand.h"

namespace sdk {

namespace {

using AreaInfo = std::array<uint8_t, kDepositAreaInfoLength>;

// Sends DepositAreaInfo on a handle opened for this query alone.
uint32_t readAreaInfo(const ApiFamily* deposit, AreaInfo& reply) {
    const DeviceRecord* device = deposit != nullptr ? deposit->Device() : nullptr;
    if (device == nullptr) return kResultNotSupported;
    DeviceFile file(device);
    // The key is opened for this query alone, with any path kind accepted.
    if (file.Open(kPathKindAny) == machine::kInvalidHandle) return kResultDeviceError;
    VendorCommand command(kDepositAreaInfoLength, kDepositAreaInfoCommand, kDirectionIn);
    if (!Send(*device, file, command)) return kResultNoData;
    // Only the first kDepositAreaInfoLength bytes of the reply are kept; the parsers read fields
    // at offsets 4, 8 and 12.
    std::memcpy(reply.data(), command.Data(), reply.size());
    return kResultSuccess;
}

}  // namespace

DepositApiHolder::DepositApiHolder(const DeviceHandle& device) {
    if (device.IsNull()) return;
    const ApiRegistry& apis = device.Record()->Apis();
    deposit_ = apis.Find(kDepositApi);
    depositExtension_ = apis.Find(kDepositExtensionApi);
    // Each family is looked up on its own, so any of the three may be null while the others are
    // not.
    twin_ = apis.Find(kTwinApi);
}

uint32_t DepositApiHolder::QueryDepositArea(uint64_t& usableBytes, uint64_t& reservedBytes) {
    AreaInfo reply{};
    if (const uint32_t r = readAreaInfo(deposit_, reply); r != kResultSuccess) return r;
    // The outputs are written only when parsing succeeds, so a failed query leaves the caller's
    // values unchanged.
    return DepositAreaFromReply(reply, usableBytes, reservedBytes) ? kResultSuccess
                                                                   : kResultNoData;
}

uint32_t DepositApiHolder::QueryDepositFlag(uint8_t& flag) {
    AreaInfo reply{};
    if (const uint32_t r = readAreaInfo(deposit_, reply); r != kResultSuccess) return r;
    return DepositFlagFromReply(reply, flag) ? kResultSuccess : kResultNoData;
}

}  // namespace sdk
