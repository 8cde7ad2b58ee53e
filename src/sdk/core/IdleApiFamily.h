#pragma once
// A family the key offers that this program registers and never calls ("Twin API", "CD API",
// "Cookie API", "Crypto API", "Deposit Extension API", "Direct Communication API").
#include "sdk/core/ApiFamily.h"

namespace sdk {

class IdleApiFamily final : public ApiFamily {
public:
    explicit IdleApiFamily(std::string name) : ApiFamily(std::move(name)) {}
    std::unique_ptr<ApiFamily> Clone() const override {
        return std::unique_ptr<ApiFamily>(new IdleApiFamily(*this));
    }

private:
    IdleApiFamily(const IdleApiFamily&) = default;
};

}  // namespace sdk
