// Starts and stops the SDK on a simulated PC and shows what it logs (on standard error).
//   sdk-demo [family]      family as the simulated PC names it: "XP" (default), "98 SE", "2000 SP3"...
#include <cstdio>
#include <string>

#include "machine/sim/SimMachine.h"
#include "sdk/core/Facade.h"
#include "sdk/discovery/SdkInit.h"
#include "sdk/transport/ScsiExecutorChoice.h"

namespace {

int usage() {
    std::fprintf(stderr, "usage: sdk-demo [family]\nfamilies:");
    for (const auto& info : machine::sim::allFamilies())
        std::fprintf(stderr, " \"%.*s\"", static_cast<int>(info.name.size()), info.name.data());
    std::fprintf(stderr, "\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 2) return usage();
    auto family = machine::sim::Family::WinXP;
    if (argc == 2) {
        const auto named = machine::sim::familyByName(argv[1]);
        if (!named) return usage();
        family = *named;
    }
    machine::sim::SimMachine::install(family);
    const auto& info = machine::sim::familyInfo(family);
    std::fprintf(stderr, "sdk-demo: simulated PC running Windows %.*s\n",
                 static_cast<int>(info.name.size()), info.name.data());

    sdk::SdkInit();
    std::fprintf(stderr, "sdk-demo: SDK %s started, platform type %u\n", sdk::GetLibraryVersion(),
                 sdk::ScsiExecutorChoice::Instance().PlatformType());
    sdk::SdkFini();
    return 0;
}
