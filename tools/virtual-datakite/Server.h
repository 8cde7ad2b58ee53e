#pragma once
// One run of virtual-datakite: the key made from the options, the socket, the one guest served.
#include <ostream>
#include <string>
#include <vector>

namespace vdk {

constexpr int kExitDone = 0;
constexpr int kExitSocketFailed = 1;
constexpr int kExitBadInput = 2;

int RunServer(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace vdk
