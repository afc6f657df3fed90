#pragma once
// The installer's base directories and the expansion of directory macros in
// the texts of its settings.

#include <string>

#include "common/directories.h"

namespace suite {

struct BaseDirectories {
    std::string pureBasicDir;
    std::string mirtoDir;
    std::string currentDir;   // the first argument exactly as given, else the current directory
    std::string installDir;
    std::string tempDir;      // only while a component needs it
};

// PureBasicDir, MirtoDir and CurrentDir at start-up; firstArgument is null when
// the command line has none.
BaseDirectories ResolveBaseDirectories(SystemPort& system, const char* firstArgument);

// Every placeholder replaced, in a fixed order, each step over the result of
// the one before: "%Language%", "%Windows%", "%WindowsSystem%", "%PureBasic%",
// "%Mirto%", "%ProgramFiles%", "%Install%", "%Current%", "%Temp%", "%'%".
std::string ExpandMacros(const std::string& text, SystemPort& system, const BaseDirectories& directories,
                         const std::string& languageName);

}  // namespace suite
