#pragma once
// What a setup script asks for, read and checked: the Settings to write
// (texts already in their code pages) and where each component's files come from.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "setup/settings.h"
#include "tools/builder/diagnostics.h"
#include "tools/pack_writer.h"

namespace suite {

struct PlacedText {
    std::string text;
    SourcePlace place;
};

struct ComponentSource {
    SourcePlace place;                  // the component's table
    std::string folder;                 // as the system opens it
    PlacedText source;                  // the folder as the script names it
    std::vector<PlacedText> include;    // patterns over paths with "/"
    std::vector<PlacedText> exclude;
    bool listed = false;                // `files` gives the entries and their order
    std::vector<PlacedText> files;
    std::map<std::string, std::uint32_t> attributes;   // by path with "/"
    bool sizeGiven = false;
    PackWriteOptions options;
};

// Where a shortcut leads, to be checked against the files the setup installs.
struct ShortcutTarget {
    std::string where;      // "program_group shortcut 1"
    std::string target;     // expanded, in the code page of file names
    SourcePlace place;
};

// The signing command's stand-in for the path of the program it signs.
constexpr const char* SignedFileMark = "{file}";
inline bool NamesSignedFile(const std::string& command) { return command.find(SignedFileMark) != std::string::npos; }

struct TimeZone {
    bool local = true;
    std::int32_t offsetSeconds = 0;     // east of UTC, when not local
};

struct BuildPlan {
    SetupSettings settings;
    std::vector<ComponentSource> components;   // one per settings.components entry
    std::string logoPath;                      // empty: no Logo.bmp
    SourcePlace logoPlace;
    std::string setupExe;                      // empty: the build's own
    std::string uninstallExe;
    std::string outputFolder;                  // from the script; -o overrides
    bool singleFile = false;                   // one OUTPUT.exe instead of the folder
    TimeZone timeZone;
    std::string signCommand;
    int nameCodePage = 1252;                   // file names and the texts shared by all languages
    std::vector<std::string> scriptFiles;      // the script and the files it includes, as the system opens them
    std::vector<ShortcutTarget> shortcutTargets;   // of all three lists
};

}  // namespace suite
