#pragma once
// Facts about the running process.
#include <cstdint>
#include <string>

namespace os {

uint32_t processId();
// The kernel's id of the calling thread (as the log lines print it).
uint32_t threadId();
// Absolute path of the running program file.
std::string programPath();
// Whether standard input is a terminal (a person can answer a question).
bool standardInputIsTerminal();

}  // namespace os
