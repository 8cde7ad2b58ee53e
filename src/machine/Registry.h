#pragma once
// The system registry as the program uses it: open, create, read values, enumerate subkeys.
// Result codes are the classic ones, so callers read like the code they replace.
#include <cstdint>
#include <string>
#include <vector>

namespace machine {

using RegKey = uintptr_t;  // 0 is no key

// Predefined roots.
constexpr RegKey kHKeyCurrentUser = 0x80000001;
constexpr RegKey kHKeyLocalMachine = 0x80000002;
constexpr RegKey kHKeyDynData = 0x80000006;

// Value types.
constexpr uint32_t kRegNone = 0;
constexpr uint32_t kRegSz = 1;
constexpr uint32_t kRegExpandSz = 2;
constexpr uint32_t kRegBinary = 3;
constexpr uint32_t kRegDword = 4;
constexpr uint32_t kRegMultiSz = 7;

// Result codes.
constexpr long kErrorSuccess = 0;
constexpr long kErrorFileNotFound = 2;
constexpr long kErrorAccessDenied = 5;
constexpr long kErrorInvalidHandle = 6;
constexpr long kErrorInvalidParameter = 87;
constexpr long kErrorMoreData = 234;
constexpr long kErrorNoMoreItems = 259;

// Access rights. A handle can do only what it was opened for, as on the real system, so a
// caller that opens for reading and then writes fails here as it would there.
constexpr uint32_t kKeyQueryValue = 0x0001;
constexpr uint32_t kKeySetValue = 0x0002;
constexpr uint32_t kKeyCreateSubKey = 0x0004;
constexpr uint32_t kKeyEnumerateSubKeys = 0x0008;
constexpr uint32_t kKeyRead = 0x20019;
constexpr uint32_t kKeyWrite = 0x20006;
constexpr uint32_t kKeyAllAccess = 0xF003F;
// Whatever the caller may have: everything, or only reading where writing is refused.
constexpr uint32_t kMaximumAllowed = 0x02000000;

class Registry {
public:
    virtual ~Registry() = default;

    // Key names are '\'-separated paths below root (a predefined root or an open key) and match
    // without regard to case; an empty path opens root itself again.
    virtual long openKey(RegKey root, const std::string& path, uint32_t access, RegKey* out) = 0;
    // Opens the key, creating it and any missing parents; the handle has all access.
    virtual long createKey(RegKey root, const std::string& path, RegKey* out) = 0;
    virtual long closeKey(RegKey key) = 0;

    // Reads a value. data may be null to ask for the size. *size is the buffer size on entry
    // and the value's size on return; a short buffer gives kErrorMoreData. Text values include
    // their terminating zero (two for a multi-string), as the classic call returns them.
    virtual long queryValue(RegKey key, const std::string& name, uint32_t* type, uint8_t* data,
                            uint32_t* size) = 0;
    // Text values are stored with their terminating zero(s) even when the caller left them out.
    virtual long setValue(RegKey key, const std::string& name, uint32_t type, const uint8_t* data,
                          uint32_t size) = 0;
    // The name of subkey index (in creation order); kErrorNoMoreItems past the last one.
    virtual long enumKey(RegKey key, uint32_t index, std::string* name) = 0;
};

}  // namespace machine
