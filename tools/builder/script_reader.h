#pragma once
// Reads a setup script (TOML) with its includes into a BuildPlan, checking
// every key and value and naming the place of each fault.

#include <map>
#include <string>

#include "tools/builder/build_plan.h"
#include "tools/builder/builder_system.h"
#include "tools/builder/diagnostics.h"

namespace suite {

// `defines` are the -D values; they override the script's [defines].
// False when the script has errors (they are in `diagnostics`); warnings
// alone leave the result true.
bool ReadSetupScript(const std::string& path, const std::map<std::string, std::string>& defines,
                     BuilderSystem& system, BuildPlan& plan, Diagnostics& diagnostics);

// The folder part of a path ("" for a bare name) and a path joined to a
// folder; an absolute second path stays as it is.
std::string FolderOf(const std::string& path);
std::string JoinPath(const std::string& folder, const std::string& path);
// A path from a root ("/", "\\") or with a drive ("C:").
bool IsAbsolutePath(const std::string& path);
// Whether `path` is `folder` or lies below it, both full paths; "/" and "\\"
// both separate parts. Win32 names compare without case.
bool LiesWithin(const std::string& folder, const std::string& path, bool ignoreCase);

// The overwrite modes by their script names.
const char* OverwriteModeName(int mode);

}  // namespace suite
