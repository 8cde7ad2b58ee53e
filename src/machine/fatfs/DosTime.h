#pragma once
// Date and time stamps as a FAT directory entry keeps them: local time, 2-second steps (the
// creation time adds units of 10 ms), years 1980 to 2107.
#include <cstdint>
#include <ctime>

namespace machine::fat {

struct DosStamp {
    uint16_t date = 0;  // bits 15-9 year - 1980, 8-5 month, 4-0 day
    uint16_t time = 0;  // bits 15-11 hour, 10-5 minute, 4-0 second / 2
    uint8_t tenMs = 0;  // 0-199 units of 10 ms added to time (creation stamp only)
};

// The stamp of t in the local time zone; times outside 1980-2107 clamp to the nearest end.
DosStamp dosStampOf(std::time_t t);

// The moment a stamp names, in the local time zone; 0 for an empty or impossible stamp.
std::time_t timeOf(const DosStamp& stamp);

}  // namespace machine::fat
