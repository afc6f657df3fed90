#pragma once
// Starting a program or opening a document through the shell's "open" verb.

#include <string>

#include "common/win32/unique_handle.h"

namespace suite {

struct ShellOpenOptions {
    std::string parameters;
    std::string folder;       // the started program's current folder; empty: the caller's
    bool hidden = false;      // SW_HIDE instead of a normal window
};

// Opens file as the shell does, without the shell's own error boxes. The
// started process, where the shell started one; an empty handle when it
// opened the file in a running program. Started is false when nothing was
// opened at all.
struct ShellOpenResult {
    bool started = false;
    UniqueHandle process;
};

ShellOpenResult ShellOpen(const std::string& file, const ShellOpenOptions& options);

}  // namespace suite
