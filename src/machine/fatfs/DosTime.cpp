/*
 * Converts between time_t and the packed FAT stamp through local time: dosStampOf packs the
 * broken-down fields, and timeOf unpacks them and lets mktime find the moment.
 */
#include "machine/fatfs/DosTime.h"

#include "os/Clock.h"

namespace machine::fat {

DosStamp dosStampOf(std::time_t t) {
    const std::tm tm = os::localTime(t);
    const int year = tm.tm_year + 1900;
    if (year < 1980) return {(0 << 9) | (1 << 5) | 1, 0, 0};
    if (year > 2107) return {(127 << 9) | (12 << 5) | 31, (23 << 11) | (59 << 5) | 29, 100};
    DosStamp s;
    s.date = static_cast<uint16_t>((year - 1980) << 9 | (tm.tm_mon + 1) << 5 | tm.tm_mday);
    const int second = tm.tm_sec < 59 ? tm.tm_sec : 59;  // a leap second has no field
    // 14:30:45 gives time 14<<11 | 30<<5 | 22 = 29654, and tenMs 100 carries the odd second.
    s.time = static_cast<uint16_t>(tm.tm_hour << 11 | tm.tm_min << 5 | second / 2);
    s.tenMs = static_cast<uint8_t>(second % 2 * 100);
    return s;
}

std::time_t timeOf(const DosStamp& stamp) {
    const int month = stamp.date >> 5 & 0xF, day = stamp.date & 0x1F;
    const int hour = stamp.time >> 11, minute = stamp.time >> 5 & 0x3F;
    // The seconds field is not checked; an empty stamp has month 0 and returns 0, and tenMs of 100
    // to 199 adds one second.
    if (month < 1 || month > 12 || day < 1 || hour > 23 || minute > 59) return 0;
    std::tm tm{};
    tm.tm_year = (stamp.date >> 9) + 80;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = (stamp.time & 0x1F) * 2 + stamp.tenMs / 100;
    tm.tm_isdst = -1;  // the zone's own rule for that date
    const std::time_t t = std::mktime(&tm);
    return t == static_cast<std::time_t>(-1) ? 0 : t;
}

}  // namespace machine::fat
