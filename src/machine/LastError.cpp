/*
 * Keeps one last-error value per thread, starting at 0 on each thread.
 */
#include "machine/LastError.h"

namespace machine {

namespace {
thread_local uint32_t lastError = 0;
}

uint32_t getLastError() { return lastError; }
void setLastError(uint32_t error) { lastError = error; }

}  // namespace machine
