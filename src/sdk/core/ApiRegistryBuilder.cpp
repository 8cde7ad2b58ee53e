/*
 * Fills a device's registry from its firmware number. It clears the registry, then adds clones of
 * process-wide prototypes in a fixed order, so Names lists the families in the order chosen here.
 */
#include "sdk/core/ApiRegistryBuilder.h"

#include "sdk/core/AdvancedApi.h"
#include "sdk/core/DepositApi.h"
#include "sdk/core/DeviceRecord.h"
#include "sdk/core/IdleApiFamily.h"

namespace sdk {

void ApiRegistryBuilder::Build(DeviceRecord& device) {
    // Function statics are built once on the first call and shared by every device; only their
    // clones join a registry.
    static const IdleApiFamily twin(kTwinApi);
    static const IdleApiFamily cd(kCdApi);
    static const DepositApi deposit;
    static const IdleApiFamily direct(kDirectCommunicationApi);
    static const AdvancedApi advanced;
    static const IdleApiFamily cookie(kCookieApi);
    static const IdleApiFamily crypto(kCryptoApi);
    static const IdleApiFamily depositExtension(kDepositExtensionApi);

    ApiRegistry& apis = device.Apis();
    apis.Clear();
    const double v = device.Firmware().number;
    // The CD-ROM partition of a key reports 1.11 and has a family set of its own.
    if (v == 1.11) {
        apis.AddClone(twin, &device);
        apis.AddClone(cd, &device);
        apis.AddClone(deposit, &device);
        return;
    }
    apis.AddClone(direct, &device);
    apis.AddClone(advanced, &device);
    if (v >= 2.01) apis.AddClone(cookie, &device);
    if (v >= 2.51) apis.AddClone(deposit, &device);
    // The thresholds add up. Firmware 3.0 gets Direct Communication, Advanced, Cookie, Deposit,
    // Crypto and Deposit Extension; 2.0 gets only the first two.
    if (v >= 3.0) {
        apis.AddClone(crypto, &device);
        apis.AddClone(depositExtension, &device);
    }
    if (v >= 4.3) {
        apis.AddClone(cd, &device);
        apis.AddClone(twin, &device);
    }
}

}  // namespace sdk
