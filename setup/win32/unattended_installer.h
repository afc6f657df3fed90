#pragma once
// Setup started with "/mode:silent" (no window) or "/mode:unattended" (the
// installation page alone, with its progress and Cancel): the installation
// with no question, its choices from the switches, its messages and progress
// in the log of "/log:FILE", its end as the exit code.

#include "common/command_switches.h"
#include "setup/win32/setup_parts.h"

namespace suite {

// The exit code (common/exit_codes.h). firstArgument: the first argument that
// is no switch, for "%Current%", or null.
int RunUnattendedInstaller(SetupParts& parts, const CommandLineSwitches& switches, const char* firstArgument);

}  // namespace suite
