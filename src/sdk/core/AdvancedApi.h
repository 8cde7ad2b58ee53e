#pragma once
// "Advanced API": the family that carries the format operation.
#include "sdk/core/ApiFamily.h"

namespace sdk {

class AdvancedApi : public ApiFamily {
public:
    AdvancedApi() : ApiFamily(kAdvancedApi) {}
    std::unique_ptr<ApiFamily> Clone() const override {
        return std::unique_ptr<ApiFamily>(new AdvancedApi(*this));
    }

protected:
    AdvancedApi(const AdvancedApi&) = default;
};

}  // namespace sdk
