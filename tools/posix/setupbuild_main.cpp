// setupbuild on POSIX.

#include <iostream>
#include <string>
#include <vector>

#include "tools/builder/setupbuild.h"
#include "tools/posix/posix_system.h"

// Passes the arguments after the program name, the POSIX system and the standard streams to
// RunSetupBuild, whose result becomes the exit code.
int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    auto system = suite::MakePosixSystem();
    return suite::RunSetupBuild(args, *system, std::cout, std::cerr);
}
