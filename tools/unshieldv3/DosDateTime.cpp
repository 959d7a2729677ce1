/*
 * Splits the packed DOS date and time into fields, formats them as stored, and converts them to a
 * local time only when every field is in range.
 */
#include "tools/unshieldv3/DosDateTime.h"

#include <cstdio>

namespace loomia::tools {

namespace {

struct Fields {
    int year, month, day, hour, minute, second;
};

Fields fieldsOf(const DosDateTime& stamp) {
    // Seconds are stored halved in the low five bits, so a stored 29 becomes 58 and the largest,
    // 31, becomes 62, which moment rejects.
    return {1980 + (stamp.date >> 9), (stamp.date >> 5) & 0x0F, stamp.date & 0x1F,
            stamp.time >> 11,         (stamp.time >> 5) & 0x3F, (stamp.time & 0x1F) * 2};
}

} // namespace

std::string DosDateTime::text() const {
    const Fields f = fieldsOf(*this);
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", f.year, f.month, f.day, f.hour,
                  f.minute, f.second);
    return buffer;
}

std::optional<std::time_t> DosDateTime::moment() const {
    const Fields f = fieldsOf(*this);
    if (f.month < 1 || f.month > 12 || f.day < 1 || f.hour > 23 || f.minute > 59 || f.second > 59) {
        return std::nullopt;
    }
    std::tm local{};
    local.tm_year = f.year - 1900;
    local.tm_mon = f.month - 1;
    local.tm_mday = f.day;
    local.tm_hour = f.hour;
    local.tm_min = f.minute;
    local.tm_sec = f.second;
    // A negative value lets mktime decide whether daylight saving time applies to that local date.
    local.tm_isdst = -1;
    const std::time_t result = std::mktime(&local);
    if (result == static_cast<std::time_t>(-1)) {
        return std::nullopt;
    }
    return result;
}

} // namespace loomia::tools
