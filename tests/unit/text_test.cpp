/*
 * Table-driven checks pin the text helpers to the exact characters or values they give: decimals
 * in both directions, ASCII-only case folding, hex bytes and two-decimal floats. Each loop over a
 * table labels a failure with the row's input, and no state passes from one test to the next. The
 * last test has no fixed answers and takes snprintf as its reference.
 */
#include "common/text.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <utility>

namespace suite {
namespace {

TEST(Decimal, ZerosInFrontUpToTheDigitsAsked) {
    // minDigits only pads: 123 asked for 2 digits stays whole, and 0 asked for 0 digits still
    // gives one.
    const struct {
        std::uint64_t value;
        int minDigits;
        const char* text;
    } cases[] = {
        {0, 1, "0"},   {0, 2, "00"},   {7, 2, "07"},   {42, 2, "42"},   {123, 2, "123"},
        {5, 4, "0005"}, {2004, 4, "2004"}, {0, 0, "0"}, {18446744073709551615u, 1, "18446744073709551615"},
    };
    for (const auto& c : cases) {
        // The leading x shows that the helper appends and leaves what is already there.
        std::string out = "x";
        AppendDecimal(out, c.value, c.minDigits);
        EXPECT_EQ(out, std::string("x") + c.text) << c.value;
    }
}

// Only ASCII letters fold: a byte of the Western code page's upper half
// (0xC4, 0xE4) stays as it is.
TEST(IgnoringCase, PartsMatchWithAsciiLettersFoldedOnly) {
    const struct {
        const char* text;
        const char* part;
        bool starts, ends, contains;
    } cases[] = {
        {"C:\\Program Files\\Demo\\", "c:\\program files\\", true, false, true},
        {"UnInstall3.INF", ".inf", false, true, true},
        {"dir\\%temp%\\x", "%TEMP%", false, false, true},
        {"ab", "abc", false, false, false},
        {"abc", "", true, true, true},
        {"", "", true, true, true},
        {"\xC4rger", "\xE4RGER", false, false, false},
        {"x\xC4", "\xC4", false, true, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StartsWithIgnoringCase(c.text, c.part), c.starts) << c.text << " " << c.part;
        EXPECT_EQ(EndsWithIgnoringCase(c.text, c.part), c.ends) << c.text << " " << c.part;
        EXPECT_EQ(ContainsIgnoringCase(c.text, c.part), c.contains) << c.text << " " << c.part;
    }
    // A match may start at the very end of the text, but only an empty part fits there; a part
    // longer than the rest fails.
    EXPECT_TRUE(MatchesAtIgnoringCase("ab%INSTALL%", 2, "%install%"));
    EXPECT_FALSE(MatchesAtIgnoringCase("ab%INSTALL", 2, "%install%"));
    EXPECT_TRUE(MatchesAtIgnoringCase("ab", 2, ""));
    EXPECT_EQ(LowerAsciiText("Demo PRODUCT \xC4z"), "demo product \xC4z");
}

// As the runtime's atoi reads the digits after the caller's blanks.
TEST(Decimal, ReadsASignAndDigitsWrappingIn32Bits) {
    // The digits column takes no sign, so -12 gives 0 there; 4294967297 is 2^32 + 1 and wraps to
    // 1.
    const struct {
        const char* text;
        std::size_t at;
        std::int32_t value;
        std::uint32_t digits;
    } cases[] = {
        {"", 0, 0, 0},           {"12", 0, 12, 12},      {"-12", 0, -12, 0},        {"+7x9", 0, 7, 0},
        {"ab3c", 2, 3, 3},       {"3", 1, 0, 0},         {"- 5", 0, 0, 0},          {" 5", 0, 0, 0},
        {"4294967297", 0, 1, 1}, {"2147483648", 0, INT32_MIN, 2147483648u}, {"-2147483648", 0, INT32_MIN, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SignedDecimalValue(c.text, c.at), c.value) << c.text;
        EXPECT_EQ(DecimalDigitsValue(c.text, c.at), c.digits) << c.text;
    }
}

TEST(LowerHex, TwoDigitsPerByte) {
    EXPECT_EQ(LowerHexText(""), "");
    // The length is needed because the literal begins with a zero byte, which would otherwise end
    // it.
    EXPECT_EQ(LowerHexText(std::string("\x00\x0f\xa0\xff", 4)), "000fa0ff");
}

TEST(TwoDecimals, TiesGoToTheEvenHundredth) {
    // 0.125 is exactly 12.5 hundredths and goes down to 12, 0.375 is 37.5 and goes up to 38;
    // 1.005f lies just below its decimal, so it is no tie.
    const std::pair<float, const char*> cases[] = {
        {0.0f, "0.00"},   {-0.0f, "-0.00"}, {0.125f, "0.12"},  {0.375f, "0.38"}, {-0.125f, "-0.12"},
        {1.005f, "1.00"}, {0.004f, "0.00"}, {-0.004f, "-0.00"}, {999.999f, "1000.00"},
        {-2147483648.0f, "-2147483648.00"}, {488.28125f, "488.28"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(TwoDecimalsText(value), text) << value;
}

// printf rounds exactly; the sizes the wizard shows are such quotients.
TEST(TwoDecimals, WritesWhatPrintfWrites) {
    char expected[64];
    for (int n = -70000; n <= 1100000; n += 13) {
        for (const float value : {static_cast<float>(n) / 1024.0f, static_cast<float>(n) / 100.0f}) {
            std::snprintf(expected, sizeof expected, "%.2f", static_cast<double>(value));
            // ASSERT stops at the first mismatch instead of reporting thousands.
            ASSERT_EQ(TwoDecimalsText(value), expected) << n;
        }
    }
}

}  // namespace
}  // namespace suite
