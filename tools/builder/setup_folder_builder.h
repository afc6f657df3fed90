#pragma once
// Makes a setup folder from a read script: finds each component's files,
// checks them, packs them on all cores, writes the Settings and copies the
// programs, all into a temporary folder beside the output that is renamed
// into place once everything is there.

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>

#include "tools/builder/build_plan.h"
#include "tools/builder/builder_system.h"
#include "tools/builder/diagnostics.h"

namespace suite {

enum class Verbosity { Quiet, Normal, Verbose };

struct BuildOptions {
    std::string scriptPath;
    std::string outputFolder;               // empty: the script's, else beside the script
    std::optional<bool> singleFile;         // --single-file / --folder override the script
    unsigned jobs = 0;                      // 0: one per core
    Verbosity verbosity = Verbosity::Normal;
    bool checkOnly = false;
    bool warningsAreErrors = false;
    bool followLinks = false;               // links out of a source folder are packed, with a warning each
    std::optional<int> level;               // --level / --store override the script
    bool store = false;
    std::optional<std::string> signCommand;
    std::optional<std::int64_t> sourceDateEpoch;
};

// False when the build failed or a check found an error; the messages are
// in `diagnostics` (printed as they are found) and nothing is left behind.
bool BuildSetupFolder(BuildPlan& plan, const BuildOptions& options, BuilderSystem& system, Diagnostics& diagnostics,
                      std::ostream& out, std::ostream& err);

}  // namespace suite
