#include "container/hex_value.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace suite {
namespace {

TEST(HexValue, ReadsHexadecimalTexts) {
    struct Case {
        const char* text;
        std::uint32_t value;
    } cases[] = {
        {"", 0},
        {" $1f ", 31},                 // case, spaces and the dollar sign do not matter
        {"1F", 31},
        {"$ 1f", 31},                  // spaces after the dollar sign go too
        {"  ", 0},
        {"$", 0},
        {"0", 0},
        {"abcdef", 0xABCDEF},
        {"FFFFFFFF", 0xFFFFFFFF},
        {"123456789", 0x23456789},     // only the last eight digits count
        {"1G", 0x10},                  // another character ends the number after its shift
        {"G1", 0},
        {"12 34", 0x120},              // an inner space ends it the same way
        {"$$1", 0},                    // only one dollar sign is dropped
        {"-1", 0},
        {"4A3C9E00", 0x4A3C9E00},
    };
    for (const Case& c : cases) EXPECT_EQ(HexValue(c.text), c.value) << '"' << c.text << '"';
}

// The pack writer's form, which the reader takes back.
TEST(HexText, WritesWhatPrintfWritesAndReadsBack) {
    char expected[16];
    for (const std::uint32_t value : {0u, 1u, 9u, 10u, 0xFu, 0x10u, 0xABCDEFu, 0x4A3C9E00u, 0x80000000u, 0xFFFFFFFFu}) {
        std::snprintf(expected, sizeof expected, "%X", static_cast<unsigned>(value));
        EXPECT_EQ(HexText(value), expected);
        EXPECT_EQ(HexValue(HexText(value)), value);
    }
}

}  // namespace
}  // namespace suite
