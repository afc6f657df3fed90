/*
 * Pins down, as tables, whether an existing file is replaced, kept or asked about when an entry
 * would overwrite it. OverwriteRule decides from mode, dates and size; where it says Ask,
 * ResolveAsk tries the standing answers; if the question remains, ApplyOverwriteAnswer turns the
 * user's answer into write or not and records the "to all" answers for later files.
 */
#include "setup/overwrite_rule.h"

#include <gtest/gtest.h>

namespace suite {
namespace {

TEST(OverwriteRule, FirstFittingRowDecides) {
    using A = OverwriteAction;
    const auto File = PathInfo::File;
    struct Case {
        std::int16_t mode;
        std::int32_t entryDate;
        std::int64_t entrySize;
        std::int32_t existingDate;
        PathInfo existing;
        A expected;
    };
    // The rows imply an order. Mode 0 asks even for a newer entry; then a newer entry replaces
    // whatever is there; then an equal date and size keeps the file in mode 1 and replaces it in
    // others; the rest asks. A folder has no matching size, so with equal dates it ends at Ask.
    // Read as unsigned, -5 would be larger than 5 and wrongly count as newer.
    const Case cases[] = {
        {1, 100, 10, 100, File(10), A::Keep},      // mode 1, same date and size
        {2, 100, 10, 100, File(10), A::Replace},   // other modes replace the same file
        {7, 100, 10, 100, File(10), A::Replace},
        {-1, 100, 10, 100, File(10), A::Replace},
        {0, 100, 10, 100, File(10), A::Ask},       // mode 0 always asks
        {0, 200, 10, 100, File(99), A::Ask},
        {1, 99, 10, 100, File(10), A::Ask},        // an older entry
        {2, 99, 10, 100, File(10), A::Ask},
        {1, 100, 10, 100, File(11), A::Ask},       // same date, another size
        {2, 100, 10, 100, File(11), A::Ask},
        {1, 101, 10, 100, File(10), A::Replace},   // a newer entry
        {1, 101, 10, 100, File(99), A::Replace},
        {2, 101, 10, 100, PathInfo::Folder(), A::Replace},   // a folder of that name
        {1, 100, 10, 100, PathInfo::Folder(), A::Ask},
        {2, -5, 10, 5, File(10), A::Ask},          // dates compare signed
        {2, 5, 10, -5, File(10), A::Replace},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(OverwriteRule(c.mode, c.entryDate, c.entrySize, c.existingDate, c.existing), c.expected)
            << "mode " << c.mode << " entry " << c.entryDate << "/" << c.entrySize << " existing "
            << c.existingDate << "/" << (c.existing.IsFile() ? std::to_string(c.existing.size) : "folder");
    }
}

TEST(OverwriteRule, StandingAnswersDecideBeforeAnyQuestion) {
    EXPECT_EQ(ResolveAsk({false, false}), OverwriteAction::Ask);
    EXPECT_EQ(ResolveAsk({true, false}), OverwriteAction::Replace);
    EXPECT_EQ(ResolveAsk({false, true}), OverwriteAction::Keep);
    // Yes to all is looked at first, so it wins if both are set.
    EXPECT_EQ(ResolveAsk({true, true}), OverwriteAction::Replace);
}

TEST(OverwriteRule, AnswersReplaceOrKeepAndTheAllAnswersStand) {
    struct Case {
        OverwriteAnswer answer;
        bool write;
        bool yesToAll;
        bool noToAll;
    };
    const Case cases[] = {
        {OverwriteAnswer::Yes, true, false, false},
        {OverwriteAnswer::YesToAll, true, true, false},
        {OverwriteAnswer::No, false, false, false},
        {OverwriteAnswer::NoToAll, false, false, true},
        {OverwriteAnswer::Cancel, false, false, false},
    };
    for (const Case& c : cases) {
        // Fresh answers for each row, so that a flag set by one case cannot show up in the next.
        // Cancel gives the same results as No, so a caller that wants to stop must look at the
        // answer itself.
        StandingAnswers answers;
        EXPECT_EQ(ApplyOverwriteAnswer(c.answer, answers), c.write);
        EXPECT_EQ(answers.yesToAll, c.yesToAll);
        EXPECT_EQ(answers.noToAll, c.noToAll);
    }
}

}  // namespace
}  // namespace suite
