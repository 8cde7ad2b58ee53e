#pragma once
// A way of writing a new layout to an open key.
#include <cstdint>

namespace sdk {

class FormatRequest;

class FormatAlgorithm {
public:
    virtual ~FormatAlgorithm() = default;
    // kResultSuccess on success, otherwise a format result code.
    virtual uint32_t Execute(FormatRequest& request) = 0;
};

}  // namespace sdk
