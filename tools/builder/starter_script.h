#pragma once
// setupbuild init: a commented starter script for the files of a folder.

#include <iosfwd>
#include <string>

#include "tools/builder/builder_system.h"

namespace suite {

// Writes `script` for the files below `folder`: one component, the built-in
// English texts, a program group shortcut to the first program found. The
// script builds as it stands. False with a message on failure.
bool WriteStarterScript(const std::string& folder, const std::string& script, BuilderSystem& system,
                        std::ostream& out, std::ostream& err);

}  // namespace suite
