#pragma once
// The process's sector access, chosen by the access mode on first use (raw access or HID-only)
// and kept until SDK fini.
#include "sdk/transport/SectorAccess.h"

namespace sdk {

SectorAccess& GetSectorAccess();

}  // namespace sdk
