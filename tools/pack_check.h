#pragma once
// Reads every entry of a pack as the installer does: each block decoded,
// its CRC and JC stream checked, its size field and its name too. packtool
// verify and setupbuild verify report what it finds.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/file_port.h"
#include "container/pack_format.h"

namespace suite {

struct PackProblem {
    std::string entry;   // the entry's name; empty when the pack could not be opened
    std::string text;    // what is wrong, in the installer's words where it has them
};

struct PackCheck {
    bool opened = false;
    std::size_t entries = 0;
    std::uint64_t bytes = 0;              // the decoded entries' bytes
    std::vector<PackProblem> problems;    // in the pack's order; a block that cannot be read ends the walk
    bool Sound() const { return opened && problems.empty(); }
};

// `onEntry`, when given, hears of each entry (its index and name) before it
// is read, for a progress line; `openError`, when given, gets the reader's
// error when the pack cannot be opened.
PackCheck CheckPack(FilePort& files, const std::string& pack,
                    const std::function<void(std::size_t, const std::string&)>& onEntry = nullptr,
                    PackError* openError = nullptr);

}  // namespace suite
