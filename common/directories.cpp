#include "common/directories.h"

#include "common/path_names.h"
#include "common/registry.h"
#include "common/text.h"

namespace suite {
namespace {

// The directory of PureBasic.exe's registered shell verb. The NT family keeps
// the low byte of its build number in bits 16 to 23 of the version; the older
// family has zeros there and keeps its classes under the machine's software key.
std::string ShellVerbDirectory(SystemPort& system, const char* verb) {
    RegistryPort& port = system.Registry();
    const bool ntFamily = ((system.Version() >> 16) & 0xFFu) != 0;
    const std::string path = ntFamily
        ? std::string("Applications\\") + PureBasicProgram + "\\shell\\" + verb + "\\command"
        : std::string("Software\\Classes\\") + PureBasicProgram + "\\shell\\" + verb + "\\command";
    PortKey key(port, port.OpenKey(ntFamily ? HkeyClassesRoot : HkeyLocalMachine, path));
    if (!key) return std::string();

    char buffer[ShellCommandBufferSize];
    std::uint32_t type = 0;
    std::uint32_t size = ShellCommandBufferSize;
    if (!port.QueryValue(key.get(), "", &type, buffer, &size)) return std::string();
    // Whatever the type, the buffer is read as a zero-terminated text.
    std::size_t length = 0;
    while (length < size && buffer[length] != '\0') ++length;
    return FolderOfShellCommand(std::string(buffer, length));
}

}  // namespace

std::string FolderOfShellCommand(const std::string& command) {
    if (command.size() < 8) return std::string();
    std::string path = command.substr(1, command.size() - 7);
    std::size_t start = (!path.empty() && path[0] == '"') ? 1 : 0;
    std::size_t lastBackslash = path.rfind('\\');
    if (lastBackslash == std::string::npos || lastBackslash < start) return std::string();
    std::string folder = path.substr(start, lastBackslash + 1 - start);
    std::size_t quote = folder.find('"');
    if (quote != std::string::npos) folder.resize(quote);
    return folder;
}

std::string ResolveDirectory(SystemPort& system, DirectoryCode code) {
    std::string result;
    switch (code) {
    case DirPureBasic: result = ShellVerbDirectory(system, "open"); break;
    case DirMirto: result = ShellVerbDirectory(system, "edit"); break;
    case DirCurrent: result = system.CurrentDirectory(); break;
    case DirSystem: result = system.SystemDirectory(); break;
    case DirWindows: result = system.WindowsDirectory(); break;
    case DirTemp: result = system.TempPath(); break;
    case DirQuickLaunch: result = ResolveDirectory(system, ShellAppData) + QuickLaunchSuffix; break;
    case DirProgramFiles:
        result = RegistryReadValue(system.Registry(), HkeyLocalMachine, CurrentVersionKey,
                                   ProgramFilesValue, "");
        break;
    default: result = system.SpecialFolderPath(code); break;
    }
    return WithTrailingBackslash(result);
}

std::vector<std::string> ShortcutFolders(SystemPort& system) {
    std::vector<std::string> folders;
    for (const DirectoryCode code : {ShellDesktop, ShellDesktopFolder, ShellCommonDesktop, ShellPrograms,
                                     ShellCommonPrograms, ShellAppData, ShellCommonAppData}) {
        const std::string folder = ResolveDirectory(system, code);
        if (folder.empty()) continue;
        // Quick Launch lies in the application data, which is no shortcut folder itself.
        folders.push_back(code == ShellAppData || code == ShellCommonAppData ? folder + QuickLaunchSuffix : folder);
    }
    return folders;
}

std::string CreateTempName(SystemPort& system) {
    return system.CreateUniqueTempFile(ResolveDirectory(system, DirTemp), TempNamePrefix);
}

std::string CreateTempDirectory(SystemPort& system, FileSystemPort& files) {
    // The unique file reserves the name; the folder takes its place. Another
    // process may take the name in between, and a folder made there meanwhile
    // is refused, so a fresh name is tried a few times.
    constexpr int Attempts = 8;
    for (int attempt = 0; attempt < Attempts; ++attempt) {
        const std::string name = CreateTempName(system);
        if (name.empty()) return std::string();
        files.RemoveFile(name);
        if (files.MakePrivateFolder(name)) return name + "\\";
    }
    return std::string();
}

std::string ReplaceDirectoryMacro(const std::string& text, const std::string& placeholder,
                                  const std::string& directory) {
    const std::string value = directory.empty() ? std::string() : directory.substr(0, directory.size() - 1);
    if (placeholder.empty()) return text;
    std::string result;
    result.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        if (MatchesAtIgnoringCase(text, i, placeholder)) {
            result += value;
            i += placeholder.size();
        } else {
            result += text[i++];
        }
    }
    return result;
}

}  // namespace suite
