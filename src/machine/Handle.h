#pragma once
// An open device or file of the machine, as the program's code holds it.
#include <cstdint>

namespace machine {

using Handle = intptr_t;
constexpr Handle kInvalidHandle = -1;

}  // namespace machine
