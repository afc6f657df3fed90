#pragma once
// Setup started with "/mode:silent": the installation with no window and no
// question, its choices from the switches, its messages and progress in the
// log of "/log:FILE", its end as the exit code.

#include "common/command_switches.h"

namespace suite {

// The exit code (common/exit_codes.h). firstArgument: the first argument that
// is no switch, for "%Current%", or null.
int RunSilentInstaller(const CommandLineSwitches& switches, const char* firstArgument);

}  // namespace suite
