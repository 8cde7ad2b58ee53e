#pragma once
// What the platform's file calls mean to a FAT volume, for every machine that serves files on
// a key's volume itself: CreateFile's access, share mode, disposition and attributes as an open
// request, and a volume's result as the system error the calls leave.
#include <cstdint>

#include "machine/fatfs/FatResult.h"
#include "machine/fatfs/FatVolume.h"

namespace machine::fat {

// The attributes SetFileAttributes and CreateFile may set.
uint8_t changeableAttributes();

// false (last error set) for a disposition other than open-existing or create-always.
bool openRequestOf(uint32_t access, uint32_t shareMode, uint32_t disposition, uint32_t flags,
                   OpenRequest& out);

uint32_t systemErrorOf(FatResult result);

// true for Ok; otherwise the last error is the result's and false.
bool succeeded(FatResult result);

}  // namespace machine::fat
