#pragma once
// setupbuild dump: a setup folder or a single file turned back into a
// script and its files.

#include <iosfwd>
#include <string>

#include "tools/builder/builder_system.h"

namespace suite {

// Reads the Settings and packs of a setup folder or a single file and
// writes `target`/setup.toml and the packed files below `target`/files/N/.
// Building that script gives the same Settings, and the same packs where
// they were made by this builder (its level is found again by packing the
// entries anew). A single file's programs go below `target`/programs/, and
// the script builds the single file again from them. False with a message
// on failure.
bool DumpSetupFolder(const std::string& folder, const std::string& target, BuilderSystem& system,
                     std::ostream& out, std::ostream& err);

}  // namespace suite
