#pragma once
// "Deposit API": answers the questions about the key's reserved area asked before a format.
#include "sdk/core/ApiFamily.h"

namespace sdk {

class DepositApi : public ApiFamily {
public:
    DepositApi() : ApiFamily(kDepositApi) {}
    std::unique_ptr<ApiFamily> Clone() const override {
        return std::unique_ptr<ApiFamily>(new DepositApi(*this));
    }

protected:
    DepositApi(const DepositApi&) = default;
};

}  // namespace sdk
