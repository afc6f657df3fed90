#pragma once
// setupbuild: makes a whole setup folder from a readable TOML script. The
// commands are plain code over the tools' system interface; the native and
// the Win32 program each supply one.

#include <iosfwd>
#include <string>
#include <vector>

#include "tools/builder/builder_system.h"

namespace suite {

// Exit codes: done (warnings allowed), a script, input or build error, a
// wrong command line.
constexpr int ExitDone = 0;
constexpr int ExitFailed = 1;
constexpr int ExitUsage = 2;

// Runs one command line (without the program name); the exit code.
int RunSetupBuild(const std::vector<std::string>& args, BuilderSystem& system, std::ostream& out, std::ostream& err);

}  // namespace suite
