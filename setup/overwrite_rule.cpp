/*
 * Decides from mode, date and size whether a file is replaced, then settles an "ask" from standing
 * answers or records a new one.
 */
#include "setup/overwrite_rule.h"

namespace suite {

OverwriteAction OverwriteRule(std::int16_t mode, std::int32_t entryDate, std::int64_t entrySize,
                              std::int32_t existingDate, const PathInfo& existing) {
    const bool sameDate = entryDate == existingDate;
    // The sign is tested before the cast, since -1 would turn into a huge unsigned size.
    const bool sameSize =
        existing.IsFile() && entrySize >= 0 && existing.size == static_cast<std::uint64_t>(entrySize);
    // This has to precede the next test only for mode 1; in mode 2, an identical file falls
    // through to Replace.
    if (mode == 1 && sameDate && sameSize) return OverwriteAction::Keep;
    if (mode == 0 || entryDate < existingDate || (sameDate && !sameSize)) return OverwriteAction::Ask;
    return OverwriteAction::Replace;
}

OverwriteAction ResolveAsk(const StandingAnswers& answers) {
    if (answers.yesToAll) return OverwriteAction::Replace;
    if (answers.noToAll) return OverwriteAction::Keep;
    return OverwriteAction::Ask;
}

// No and Cancel both return false, so a caller that must stop has to look at the answer itself.
bool ApplyOverwriteAnswer(OverwriteAnswer answer, StandingAnswers& answers) {
    switch (answer) {
    case OverwriteAnswer::Yes: return true;
    case OverwriteAnswer::YesToAll: answers.yesToAll = true; return true;
    case OverwriteAnswer::No: return false;
    case OverwriteAnswer::NoToAll: answers.noToAll = true; return false;
    case OverwriteAnswer::Cancel: return false;
    }
    return false;
}

}  // namespace suite
