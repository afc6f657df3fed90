#pragma once
// The installer's date value: a signed 32-bit count of seconds since
// 1970-01-01 00:00:00 on the local wall clock. No time zone is ever applied:
// the value and its calendar fields are two spellings of the same local time.

#include <cstdint>
#include <string>

namespace suite {

struct CalendarFields {
    int year = 1970;
    int month = 1;    // 1 to 12
    int day = 1;      // 1 to 31
    int hour = 0;
    int minute = 0;
    int second = 0;
};

CalendarFields SplitDateValue(std::int32_t date);
// The inverse of SplitDateValue; a time outside the 32-bit range wraps, as
// the count is kept in 32 bits.
std::int32_t MakeDateValue(const CalendarFields& fields);

// The mask with its tokens replaced: %yyyy (four-digit year), %yy (its last
// two digits), %mm, %dd, %hh, %ii (minutes) and %ss, each with two digits.
// Any other text is copied.
std::string FormatDate(const std::string& mask, std::int32_t date);

constexpr const char* OverwriteDateMask = "%hh:%ii:%ss - %dd.%mm.%yyyy";

}  // namespace suite
