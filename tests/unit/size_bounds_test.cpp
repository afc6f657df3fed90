#include "setup/size_bounds.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace suite {
namespace {

constexpr std::uint64_t MiB = std::uint64_t{1} << 20;

// A component may unpack its declared size, a sixteenth of it and 1 MiB
// more; a size that tells nothing bounds nothing.
TEST(SizeBounds, AComponentUnpacksAtMostItsDeclaredSizeWithRoomForRounding) {
    struct Case {
        std::int32_t declared;
        std::uint64_t allowed;   // 0: unbounded
    };
    const Case cases[] = {
        {1, 1 + MiB},
        {1000, 1000 + 62 + MiB},
        {64 * 1024 * 1024, 68 * MiB + MiB},
        {std::numeric_limits<std::int32_t>::max() - 1,
         std::uint64_t{0x7FFFFFFE} + 0x7FFFFFFE / 16 + MiB},
        {0, 0},                                             // older builders wrote none
        {-5, 0},                                            // a total past 2 GiB, wrapped
        {std::numeric_limits<std::int32_t>::max(), 0},      // the most a size can tell
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.declared);
        SizeBounds bounds(nullptr);
        bounds.StartComponent(c.declared);
        if (c.allowed == 0) {
            for (int i = 0; i < 3; ++i) EXPECT_EQ(bounds.CountEntry(UINT32_MAX), PackError::None);
            continue;
        }
        // Counted over the entries: the last byte allowed passes, one more
        // does not.
        ASSERT_LT(c.allowed, UINT32_MAX);
        const auto allowed = static_cast<std::uint32_t>(c.allowed);
        EXPECT_EQ(bounds.CountEntry(allowed / 2), PackError::None);
        EXPECT_EQ(bounds.CountEntry(allowed - allowed / 2 + 1), PackError::Corrupted);
        EXPECT_EQ(bounds.CountEntry(allowed - allowed / 2), PackError::None);
        EXPECT_EQ(bounds.CountEntry(1), PackError::Corrupted);
        EXPECT_EQ(bounds.CountEntry(0), PackError::None);
    }
}

TEST(SizeBounds, EachComponentCountsAgainstItsOwnSize) {
    SizeBounds bounds(nullptr);
    bounds.StartComponent(1);
    EXPECT_EQ(bounds.CountEntry(static_cast<std::uint32_t>(MiB)), PackError::None);
    bounds.StartComponent(1);
    EXPECT_EQ(bounds.CountEntry(static_cast<std::uint32_t>(MiB) + 1), PackError::None);
    EXPECT_EQ(bounds.CountEntry(1), PackError::Corrupted);
    bounds.StartComponent(0);
    EXPECT_EQ(bounds.CountEntry(UINT32_MAX), PackError::None);
}

// Each drive is asked once, by its root whatever the letter case, and holds
// what it had free across components; a drive that cannot be asked is not
// bounded.
TEST(SizeBounds, ADriveTakesNoMoreThanItHadFree) {
    std::map<std::string, std::uint64_t> free = {{"C:\\", 1000}, {"D:\\", 10}};
    std::vector<std::string> asked;
    SizeBounds bounds([&](const std::string& root, std::uint64_t& bytes) {
        asked.push_back(root);
        const auto it = free.find(root);
        if (it == free.end()) return false;
        bytes = it->second;
        return true;
    });
    EXPECT_EQ(bounds.Reserve("C:\\Apps\\a.txt", 600), PackError::None);
    EXPECT_EQ(bounds.Reserve("c:\\Other\\b.txt", 401), PackError::CannotCreate);
    EXPECT_EQ(bounds.Reserve("D:\\x", 10), PackError::None);
    bounds.StartComponent(5);
    EXPECT_EQ(bounds.Reserve("C:\\Apps\\b.txt", 400), PackError::None);
    EXPECT_EQ(bounds.Reserve("C:\\Apps\\c.txt", 1), PackError::CannotCreate);
    EXPECT_EQ(bounds.Reserve("C:\\Apps\\c.txt", 0), PackError::None);
    EXPECT_EQ(bounds.Reserve("E:\\big.bin", UINT32_MAX), PackError::None);
    EXPECT_EQ(bounds.Reserve("E:\\big.bin", UINT32_MAX), PackError::None);
    EXPECT_EQ(bounds.Reserve("\\\\server\\share\\x", UINT32_MAX), PackError::None);
    EXPECT_EQ(asked, (std::vector<std::string>{"C:\\", "D:\\", "E:\\", "\\\\server\\"}));
}

}  // namespace
}  // namespace suite
