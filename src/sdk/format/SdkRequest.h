#pragma once
// Root of the SDK's parameter blocks. The kind tells the engine which block it was handed, so an
// entry point can refuse a block meant for another operation instead of misreading it.
#include <cstdint>

namespace sdk {

class SdkRequest {
public:
    virtual ~SdkRequest() = default;

    // Called once per operation after the SDK has built its records and before it writes them.
    virtual void AdjustLayout(uint8_t* mbr, uint8_t* bootSectors) = 0;

    int32_t Kind() const { return kind; }

protected:
    explicit SdkRequest(int32_t requestKind) : kind(requestKind) {}
    SdkRequest(const SdkRequest&) = default;
    SdkRequest& operator=(const SdkRequest&) = default;

    int32_t kind;
};

}  // namespace sdk
