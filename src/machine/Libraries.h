#pragma once
// Libraries loaded at run time (LoadLibraryA, GetProcAddress, FreeLibrary). An entry point is a
// callable taking one pointer argument and answering a 32-bit value, which covers every entry
// point the program looks up (one without arguments ignores the pointer).
#include <cstdint>
#include <functional>
#include <string>

namespace machine {

using ModuleHandle = uintptr_t;  // 0: no module
using ProcAddress = std::function<uint32_t(void* argument)>;

class Libraries {
public:
    virtual ~Libraries() = default;

    // 0 with kErrorModNotFound when the library is not there.
    virtual ModuleHandle loadLibrary(const std::string& name) = 0;
    virtual bool freeLibrary(ModuleHandle module) = 0;
    // An empty function with kErrorProcNotFound when the module has no such entry point. The
    // entry point must not be called after its module is freed.
    virtual ProcAddress getProcAddress(ModuleHandle module, const std::string& name) = 0;
};

}  // namespace machine
