/*
 * Checks the conversion between a signed 32-bit count of seconds since 1970 and calendar fields in
 * both directions, and the text made from such a count by a mask. The cases reach both ends of the
 * count's range and leap days on either side of 1970.
 */
#include "common/date_value.h"

#include <gtest/gtest.h>

namespace suite {
namespace {

TEST(DateValue, SplitsAndBuildsTheLocalWallClock) {
    struct Case {
        std::int32_t value;
        CalendarFields fields;
    };
    const Case cases[] = {
        {0, {1970, 1, 1, 0, 0, 0}},
        {1076144703, {2004, 2, 7, 9, 5, 3}},
        {951868799, {2000, 2, 29, 23, 59, 59}},
        {-1, {1969, 12, 31, 23, 59, 59}},
        {-2077704000, {1904, 2, 29, 12, 0, 0}},
        {INT32_MIN, {1901, 12, 13, 20, 45, 52}},
        {INT32_MAX, {2038, 1, 19, 3, 14, 7}},
    };
    for (const Case& c : cases) {
        const CalendarFields f = SplitDateValue(c.value);
        EXPECT_EQ(f.year, c.fields.year) << c.value;
        EXPECT_EQ(f.month, c.fields.month) << c.value;
        EXPECT_EQ(f.day, c.fields.day) << c.value;
        EXPECT_EQ(f.hour, c.fields.hour) << c.value;
        EXPECT_EQ(f.minute, c.fields.minute) << c.value;
        EXPECT_EQ(f.second, c.fields.second) << c.value;
        EXPECT_EQ(MakeDateValue(c.fields), c.value);
    }
}

TEST(DateValue, TimesPastTheCountWrapAroundItsThirtyTwoBits) {
    // The true count is 2208988800, and less 4294967296 that gives -2085978496.
    EXPECT_EQ(MakeDateValue({2040, 1, 1, 0, 0, 0}), -2085978496);
}

TEST(DateValue, TheOverwriteMaskGivesTwoDigitFieldsAndAFourDigitYear) {
    EXPECT_EQ(FormatDate(OverwriteDateMask, 1076144703), "09:05:03 - 07.02.2004");
    EXPECT_EQ(FormatDate(OverwriteDateMask, INT32_MIN), "20:45:52 - 13.12.1901");
    // The two-letter %yy gives 04 for 2004, while %% is not an escape and stays as two characters.
    EXPECT_EQ(FormatDate("%yy/%mm %% x", 1076144703), "04/02 %% x");
}

}  // namespace
}  // namespace suite
