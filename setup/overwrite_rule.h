#pragma once
// Whether an existing file is replaced by a pack entry: the component's
// overwrite mode, the two files' dates and sizes, and the user's standing
// answers.

#include <cstdint>

#include "common/path_info.h"

namespace suite {

enum class OverwriteAction { Keep, Ask, Replace };

// The rows are tried from the top; the first that fits applies:
//   mode 1 and the same date and size      -> keep, silently
//   mode 0, an older entry, or the same
//   date with another size                 -> ask
//   otherwise                              -> replace, silently
// Dates compare as signed 32-bit values; a folder of the entry's name never
// has its size.
OverwriteAction OverwriteRule(std::int16_t mode, std::int32_t entryDate, std::int64_t entrySize,
                              std::int32_t existingDate, const PathInfo& existing);

// The answers of the overwrite question window; the last two also end the
// questions for the rest of the run, and Cancel asks to stop.
enum class OverwriteAnswer { Yes, YesToAll, No, NoToAll, Cancel };

struct StandingAnswers {
    bool yesToAll = false;
    bool noToAll = false;
};

// What "ask" comes to before any window shows: replace under yesToAll, keep
// under noToAll (yesToAll wins when both are set), otherwise the question.
OverwriteAction ResolveAsk(const StandingAnswers& answers);

// True when the answer replaces the file; records yesToAll and noToAll.
// Cancel keeps the file.
bool ApplyOverwriteAnswer(OverwriteAnswer answer, StandingAnswers& answers);

}  // namespace suite
