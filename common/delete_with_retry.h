#pragma once
// The one retry rule for deleting a file that is in use or read-only: the
// installer's rollback and the uninstaller both try about once a second for
// about five seconds.

#include <cstdint>

#include "common/clock_port.h"

namespace suite {

constexpr std::uint32_t DeleteRetryPauseMs = 1000;
constexpr std::uint32_t DeleteRetryLimitMs = 5000;

enum class DeleteAttempt {
    Deleted,
    Failed,   // in use, read-only or otherwise refused by the system: tried again
    Refused,  // never to be tried again (a link on the way, no plain file)
};

// Tries attempt() until it deletes, refuses or gone() says the file is no
// more; between attempts clearMarks() takes a read-only mark off and the
// clock waits. True when the file was deleted or is gone.
template <typename Attempt, typename Gone, typename ClearMarks>
bool DeleteWithRetry(ClockPort& clock, Attempt attempt, Gone gone, ClearMarks clearMarks) {
    const std::uint32_t start = clock.Milliseconds();
    for (;;) {
        switch (attempt()) {
        case DeleteAttempt::Deleted: return true;
        case DeleteAttempt::Refused: return false;
        case DeleteAttempt::Failed: break;
        }
        if (gone()) return true;
        clearMarks();
        clock.Pause(DeleteRetryPauseMs);
        // Unsigned difference: correct across a wrap of the clock.
        if (clock.Milliseconds() - start > DeleteRetryLimitMs) return false;
    }
}

}  // namespace suite
