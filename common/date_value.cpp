/*
 * Converts between second counts and calendar fields, and writes dates through text masks.
 * SplitDateValue divides the count into whole days and a second of the day, then CivilFromDays
 * turns the days into a date; MakeDateValue goes the other way through DaysFromCivil. FormatDate
 * splits its date first and then scans the mask from left to right. Nothing is kept between calls.
 */
#include "common/date_value.h"

#include <cstring>

#include "common/text.h"

namespace suite {
namespace {

constexpr std::int64_t SecondsPerDay = 86400;

// Days since 1970-01-01 of a proleptic Gregorian date, and back: the
// era-based conversion, exact for every date a 32-bit count can name.
std::int64_t DaysFromCivil(std::int64_t year, int month, int day) {
    // Years start in March here, so the leap day falls last and one formula gives the start of
    // each month. 1970-01-01 becomes year 1969, era 4, year of era 369 and day of year 306; the
    // sum 719468 less the offset is 0.
    year -= month <= 2 ? 1 : 0;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const std::int64_t yearOfEra = year - era * 400;
    const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

void CivilFromDays(std::int64_t days, CalendarFields& fields) {
    days += 719468;
    // Division truncates towards zero, so negative days are shifted first to round the era down
    // and keep dayOfEra within 0 to 146096.
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const std::int64_t dayOfEra = days - era * 146097;
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t monthIndex = (5 * dayOfYear + 2) / 153;
    fields.day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
    fields.month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
    fields.year = static_cast<int>(yearOfEra + era * 400 + (fields.month <= 2 ? 1 : 0));
}

// As "%0*d": the sign counts towards the width.
void AppendNumber(std::string& out, int value, int digits) {
    // Widened first, since negating the lowest int would overflow.
    const std::int64_t wide = value;
    if (wide < 0) {
        out += '-';
        --digits;
    }
    AppendDecimal(out, static_cast<std::uint64_t>(wide < 0 ? -wide : wide), digits);
}

}  // namespace

CalendarFields SplitDateValue(std::int32_t date) {
    const std::int64_t value = date;
    std::int64_t days = value / SecondsPerDay;
    std::int64_t rest = value % SecondsPerDay;
    // A time before 1970 borrows a day: -1 gives rest 86399 and day -1, which is 1969-12-31
    // 23:59:59.
    if (rest < 0) {
        rest += SecondsPerDay;
        --days;
    }
    CalendarFields fields;
    CivilFromDays(days, fields);
    fields.hour = static_cast<int>(rest / 3600);
    fields.minute = static_cast<int>(rest / 60 % 60);
    fields.second = static_cast<int>(rest % 60);
    return fields;
}

std::int32_t MakeDateValue(const CalendarFields& fields) {
    const std::int64_t seconds = DaysFromCivil(fields.year, fields.month, fields.day) * SecondsPerDay +
                                 fields.hour * 3600 + fields.minute * 60 + fields.second;
    // Going through unsigned keeps the low 32 bits: 2038-01-19 03:14:08 is 2147483648 and becomes
    // -2147483648.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(seconds)));
}

std::string FormatDate(const std::string& mask, std::int32_t date) {
    const CalendarFields f = SplitDateValue(date);
    struct Token {
        const char* text;
        int value;
        int digits;
    };
    // The four-digit year before the two-digit one, so "%yyyy" is not read as "%yy" twice.
    const Token tokens[] = {
        {"%yyyy", f.year, 4}, {"%yy", f.year % 100, 2}, {"%mm", f.month, 2},  {"%dd", f.day, 2},
        {"%hh", f.hour, 2},   {"%ii", f.minute, 2},     {"%ss", f.second, 2},
    };
    std::string out;
    std::size_t i = 0;
    while (i < mask.size()) {
        bool replaced = false;
        for (const Token& token : tokens) {
            const std::size_t length = std::strlen(token.text);
            // The comparison stops at the mask's end, so a cut-off "%y" matches nothing and is
            // copied as text.
            if (mask.compare(i, length, token.text) == 0) {
                AppendNumber(out, token.value, token.digits);
                i += length;
                replaced = true;
                break;
            }
        }
        if (!replaced) out += mask[i++];
    }
    return out;
}

}  // namespace suite
