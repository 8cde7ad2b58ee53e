#pragma once
// Bytes as lower-case hex, two digits each: how the guest probe prints replies and the tests
// write what they expect.
#include <cstddef>
#include <cstdio>
#include <string>

namespace zdguest {

inline std::string hexText(const unsigned char* p, size_t n) {
    std::string s;
    char two[3];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(two, sizeof two, "%02x", p[i]);
        s += two;
    }
    return s;
}

}  // namespace zdguest
