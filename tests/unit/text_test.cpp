#include "text.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <utility>

namespace suite {
namespace {

TEST(Decimal, ZerosInFrontUpToTheDigitsAsked) {
    const struct {
        std::uint64_t value;
        int minDigits;
        const char* text;
    } cases[] = {
        {0, 1, "0"},   {0, 2, "00"},   {7, 2, "07"},   {42, 2, "42"},   {123, 2, "123"},
        {5, 4, "0005"}, {2004, 4, "2004"}, {0, 0, "0"}, {18446744073709551615u, 1, "18446744073709551615"},
    };
    for (const auto& c : cases) {
        std::string out = "x";
        AppendDecimal(out, c.value, c.minDigits);
        EXPECT_EQ(out, std::string("x") + c.text) << c.value;
    }
}

TEST(TwoDecimals, TiesGoToTheEvenHundredth) {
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
            ASSERT_EQ(TwoDecimalsText(value), expected) << n;
        }
    }
}

}  // namespace
}  // namespace suite
