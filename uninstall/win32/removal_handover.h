#pragma once
// The removal run tells the confirmation run once it holds what it needs of
// its copies (its log read, its batch held, its program running), so that
// the confirmation run lets go of them and, without switches, ends at once.
// The signal is an event named after the temporary folder, made by the
// confirmation run before it starts the removal run; when elevated, only
// administrators and the system may open it. An event of that name that
// someone else made first is not used: the confirmation run then waits as
// it did before there was one. Every wait is bounded, so nobody can keep
// the confirmation run waiting for long.

#include <windows.h>

#include <string>

#include "common/win32/unique_handle.h"

namespace suite {

class RemovalHandover {
public:
    // The confirmation run, for the removal run it starts from tempFolder.
    explicit RemovalHandover(const std::string& tempFolder);

    // Until the removal run has said it took over, or has ended, or
    // timeoutMs have passed.
    void WaitForTakeOver(HANDLE removalRun, DWORD timeoutMs) const;

private:
    UniqueHandle event_;
};

// The removal run, in its temporary folder.
void TellTakeOver(const std::string& tempFolder);

}  // namespace suite
