/*
 * Holds the process's one SectorAccess. The holder is built once through Singleton and picks raw
 * access or HID-only from HasRawDiskAccess, and GetSectorAccess returns that instance.
 */
#include "sdk/transport/SectorAccessInstance.h"

#include <memory>

#include "sdk/core/RawDiskAccess.h"
#include "sdk/support/Singleton.h"
#include "sdk/transport/HidOnlySectorAccess.h"
#include "sdk/transport/RawSectorAccess.h"

namespace sdk {

namespace {

class SectorAccessHolder {
public:
    SectorAccessHolder() {
        // The mode is read only at construction, so a later change of access mode does not replace
        // the instance already made.
        if (HasRawDiskAccess())
            access_ = std::make_unique<RawSectorAccess>();
        else
            access_ = std::make_unique<HidOnlySectorAccess>();
    }
    SectorAccess& Get() { return *access_; }

private:
    std::unique_ptr<SectorAccess> access_;
};

}  // namespace

SectorAccess& GetSectorAccess() { return Singleton<SectorAccessHolder>::Instance().Get(); }

}  // namespace sdk
