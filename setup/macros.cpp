/*
 * Finds the installer's base directories and writes them, with the language name, over the
 * placeholders in a text. ResolveBaseDirectories leaves the install and temporary directories
 * empty, so whoever calls ExpandMacros fills those in first. The Windows, system and Program Files
 * directories are not kept there but looked up again through the port on each expansion.
 */
#include "setup/macros.h"

#include "common/text.h"

namespace suite {
namespace {

// An empty lookup result counts as "not found". The subfolder is appended without a separator, so
// the Program Files path must already end in a backslash.
std::string DirectoryOrFallback(SystemPort& system, DirectoryCode code, const char* programFilesSubfolder) {
    std::string directory = ResolveDirectory(system, code);
    if (!directory.empty()) return directory;
    return ResolveDirectory(system, DirProgramFiles) + programFilesSubfolder;
}

}  // namespace

BaseDirectories ResolveBaseDirectories(SystemPort& system, const char* firstArgument) {
    BaseDirectories directories;
    directories.pureBasicDir = DirectoryOrFallback(system, DirPureBasic, "PureBasic\\");
    directories.mirtoDir = DirectoryOrFallback(system, DirMirto, "Mirto\\");
    directories.currentDir = firstArgument != nullptr ? std::string(firstArgument)
                                                      : ResolveDirectory(system, DirCurrent);
    return directories;
}

std::string ExpandMacros(const std::string& text, SystemPort& system, const BaseDirectories& directories,
                         const std::string& languageName) {
    // The language name goes in whole; the directories lose their last
    // character, the backslash the text itself puts after a placeholder.
    std::string result = ReplaceDirectoryMacro(text, "%Language%", languageName + "\\");
    result = ReplaceDirectoryMacro(result, "%Windows%", ResolveDirectory(system, DirWindows));
    result = ReplaceDirectoryMacro(result, "%WindowsSystem%", ResolveDirectory(system, DirSystem));
    result = ReplaceDirectoryMacro(result, "%PureBasic%", directories.pureBasicDir);
    result = ReplaceDirectoryMacro(result, "%Mirto%", directories.mirtoDir);
    result = ReplaceDirectoryMacro(result, "%ProgramFiles%", ResolveDirectory(system, DirProgramFiles));
    result = ReplaceDirectoryMacro(result, "%Install%", directories.installDir);
    result = ReplaceDirectoryMacro(result, "%Current%", directories.currentDir);
    result = ReplaceDirectoryMacro(result, "%Temp%", directories.tempDir);
    // This placeholder stands for a quote, not a directory, so nothing is trimmed. Running last,
    // it also converts one that an earlier replacement brought in.
    return ReplaceAll(result, "%'%", "\"");
}

}  // namespace suite
