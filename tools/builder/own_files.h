#pragma once
// The files a build reads as its script and the folders it writes, where
// they lie inside a component's source folder: a build never packs them, so
// that a script beside its product's files does not pack itself or the
// setup folder of the build before.

#include <string>
#include <vector>

#include "tools/builder/builder_system.h"

namespace suite {

enum class OwnKind {
    Script,        // the script or a file it includes
    Output,        // the setup folder, with everything below it
    OutputTwin,    // OUTPUT.partial or OUTPUT.previous, which a build makes beside it
    SingleFile,    // the single file OUTPUT.exe
    SingleFileTwin,   // OUTPUT.exe.partial or OUTPUT.exe.previous
};

struct OwnName {
    std::string name;   // below the source folder: the system's spelling, "/" between parts
    OwnKind kind = OwnKind::Script;
};

// The names below `sourceFolder` of `scripts`, of the single file
// `singleFile` and the setup folder `output` (this order; either may be
// empty) and of their twins; none of them need exist yet. Paths as the
// system opens them.
std::vector<OwnName> OwnNamesWithin(BuilderSystem& system, const std::string& sourceFolder,
                                    const std::vector<std::string>& scripts, const std::string& output,
                                    const std::string& singleFile);

// The own name that a file below the source folder (its name with "/") is,
// or lies in; null when it is none of them.
const OwnName* OwnNameOf(const std::vector<OwnName>& own, const std::string& name, bool ignoreCase);

// The full path of a file or folder that need not exist: its folder's full
// path and its name; "" when not even the folder is there.
std::string FullPathOf(BuilderSystem& system, const std::string& path);

}  // namespace suite
