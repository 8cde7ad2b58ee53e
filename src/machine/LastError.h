#pragma once
// The calling thread's last error, as every failing storage, library and device call of the
// machine leaves it (the registry answers its codes directly instead).
#include <cstdint>

namespace machine {

uint32_t getLastError();
void setLastError(uint32_t error);

}  // namespace machine
