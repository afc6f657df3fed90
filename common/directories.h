#pragma once
// Well-known directories and temporary names, shared by the installer and the
// uninstaller. Every directory ends in a backslash; "" is the only failure.

#include <cstdint>
#include <string>
#include <vector>

#include "common/file_system_port.h"
#include "common/system_port.h"

namespace suite {

using DirectoryCode = std::int32_t;
// Codes 0 and above are the shell's special folder numbers.
constexpr DirectoryCode DirCurrent = -1;
constexpr DirectoryCode DirSystem = -2;
constexpr DirectoryCode DirWindows = -3;
constexpr DirectoryCode DirTemp = -4;
constexpr DirectoryCode DirQuickLaunch = -5;
constexpr DirectoryCode DirProgramFiles = -6;
constexpr DirectoryCode DirPureBasic = -7;
constexpr DirectoryCode DirMirto = -8;

constexpr DirectoryCode ShellDesktop = 0;
constexpr DirectoryCode ShellPrograms = 2;
constexpr DirectoryCode ShellDesktopFolder = 0x10;
constexpr DirectoryCode ShellCommonPrograms = 0x17;
constexpr DirectoryCode ShellCommonDesktop = 0x19;
constexpr DirectoryCode ShellAppData = 26;
constexpr DirectoryCode ShellCommonAppData = 0x23;

constexpr const char* QuickLaunchSuffix = "Microsoft\\Internet Explorer\\Quick Launch\\";
constexpr const char* CurrentVersionKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
constexpr const char* ProgramFilesValue = "ProgramFilesDir";
// The other view's Program Files on a 64-bit system, in the same key.
constexpr const char* ProgramFilesOtherViewValue = "ProgramW6432Dir";
constexpr const char* PureBasicProgram = "PureBasic.exe";
constexpr const char* TempNamePrefix = "~PB";
constexpr std::uint32_t ShellCommandBufferSize = 260;

std::string ResolveDirectory(SystemPort& system, DirectoryCode code);

// The folders shortcuts go to, of the current user and of all users: the
// desktop, the Start menu's programs and Quick Launch, each as
// ResolveDirectory gives it; folders the system does not name are left out.
std::vector<std::string> ShortcutFolders(SystemPort& system);

// The folder of the program in a registered shell command of the form
// "<path>" "%1": the value less its first and last six characters, then
// everything up to the last backslash.
std::string FolderOfShellCommand(const std::string& command);

// A new empty file under the temporary path, named by the system; "" when none
// could be made.
std::string CreateTempName(SystemPort& system);
// A new temporary folder, with a trailing backslash: never one that existed,
// and for administrators and the system only in an elevated program (see
// MakePrivateFolder); "" when none could be made.
std::string CreateTempDirectory(SystemPort& system, FileSystemPort& files);

// Every case-insensitive occurrence of placeholder, replaced by the directory
// less its last character. Inserted text is not scanned again.
std::string ReplaceDirectoryMacro(const std::string& text, const std::string& placeholder,
                                  const std::string& directory);

}  // namespace suite
