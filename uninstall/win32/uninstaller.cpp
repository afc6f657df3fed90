#include "uninstall/win32/uninstaller.h"

#include <windows.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "common/directories.h"
#include "common/file_operations.h"
#include "common/log_digest.h"
#include "common/path_names.h"
#include "common/registry.h"
#include "common/uninstall_log.h"
#include "common/win32/gadgets.h"
#include "common/win32/interrupted_installation.h"
#include "common/win32/shell_open.h"
#include "common/win32/system_library.h"
#include "common/win32/unique_handle.h"
#include "common/win32/win32_file_port.h"
#include "common/win32/win32_file_system.h"
#include "common/win32/win32_system.h"
#include "uninstall/command_line.h"
#include "uninstall/log_trust.h"
#include "uninstall/registration.h"
#include "uninstall/removal.h"
#include "uninstall/unverified_removal.h"
#include "uninstall/win32/self_deletion.h"
#include "uninstall/win32/win32_removal.h"
#include "uninstall/window_ids.h"

namespace suite {
namespace {

constexpr const char* MessageTitle = "Uninstall";
// How long the confirmation run holds its copies for a removal run that has
// not yet taken them.
constexpr DWORD RemovalRunTakeOverMs = 5000;

struct Program {
    std::string ownPath;      // the program's own full path
    std::string ownFileName;  // its file name
    std::string logName;      // the log beside it
    std::vector<std::string> arguments;
};

// Start-up of both runs: the program's own folder becomes the current folder.
Program StartUp() {
    Program program;
    char path[MAX_PATH + 1] = {};
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    program.ownPath.assign(path, length < MAX_PATH ? length : MAX_PATH);
    const std::string folder = FolderPart(program.ownPath);
    if (!folder.empty()) SetCurrentDirectoryA(folder.c_str());
    program.ownFileName = program.ownPath.substr(folder.size());
    program.logName = UninstallLogName(program.ownFileName);
    program.arguments = SplitCommandLine(GetCommandLineA());
    return program;
}

// The uninstaller beside the installation's log.
std::string InstalledUninstaller(const std::string& installedLogPath, const std::string& ownFileName) {
    return FolderPart(installedLogPath) + ownFileName;
}

// The paths the digest of the installation's log may be stored under, from a
// handle on that log where it can still be opened.
std::vector<std::string> DigestPathsOf(const std::string& installedLogPath) {
    Win32FilePort files;
    Win32FileSystemPort fileSystem;
    const std::unique_ptr<PortFile> log = files.OpenForReading(installedLogPath);
    return LogDigestPaths(log.get(), fileSystem, installedLogPath);
}

// A log read once, through a handle that others cannot write, rename or
// delete through meanwhile: the bytes judged are the bytes obeyed. When it is
// the installation's log itself, its digest paths come from the same handle.
struct ReadLog {
    bool read = false;
    std::string bytes;
    std::vector<std::string> digestPaths;
};

ReadLog ReadLogOnce(const std::string& path, bool isInstalledLog) {
    ReadLog log;
    Win32FilePort files;
    Win32FileSystemPort fileSystem;
    const std::unique_ptr<PortFile> held = files.OpenForReading(path);
    log.read = held && ReadWholeOpenFile(*held, MaxLogBytes, log.bytes);
    if (log.read && isInstalledLog) log.digestPaths = LogDigestPaths(held.get(), fileSystem, path);
    return log;
}

// The product's registration and the log's digest go once the removal is
// under way, and the registration only when it is this uninstaller's.
void RemoveRegistration(RegistryPort& registry, const UninstallLog& log, const std::string& installedLogPath,
                        const std::vector<std::string>& digestPaths, const std::string& ownFileName) {
    const std::string key = UninstallKeyPath(log.productName);
    Win32FileSystemPort fileSystem;
    if (!key.empty() &&
        NamesUninstaller(fileSystem, RegistryReadValue(registry, HkeyLocalMachine, key, UninstallStringValue, ""),
                         InstalledUninstaller(installedLogPath, ownFileName))) {
        RegistryDeleteKeyTree(registry, HkeyLocalMachine, key, "");
    }
    DeleteLogDigest(registry, digestPaths);
}

// Shows the question; true with askFolders set when the user confirmed.
bool AskForConfirmation(const UninstallLog& log, int& askFolders) {
    gadgets::WindowOptions options;
    options.closeBox = true;
    options.visible = false;   // shown once it is complete
    gadgets::UniqueWindow window(gadgets::OpenWindow(log.productName, 400, 100, options));
    if (!window) return false;
    HWND w = window.get();
    gadgets::AddText(w, uninstall_id::ConfirmText, 10, 10, 390, 20, log.confirmText, gadgets::Align::Centre);
    HWND checkBox = gadgets::AddCheckBox(w, uninstall_id::AskFolders, 10, 40, 390, 20, log.askFoldersText, false);
    HWND yes = gadgets::AddButton(w, uninstall_id::Yes, 108, 70, 90, 20, log.yesText, true);
    gadgets::AddButton(w, uninstall_id::No, 202, 70, 90, 20, log.noText);
    gadgets::SetShortcut(w, gadgets::Key::Return, uninstall_id::Yes);
    gadgets::SetShortcut(w, gadgets::Key::Escape, uninstall_id::No);
    gadgets::Show(w, true);
    if (yes != nullptr) gadgets::Focus(yes);

    for (;;) {
        const gadgets::Event event = gadgets::WaitEvent();
        if (event.window != w) continue;
        if (event.kind == gadgets::EventKind::CloseBox) return false;
        const bool press = event.kind == gadgets::EventKind::Click || event.kind == gadgets::EventKind::Shortcut;
        if (!press) continue;
        if (event.control == uninstall_id::Yes) {
            askFolders = (checkBox != nullptr && gadgets::IsChecked(checkBox)) ? 1 : 0;
            return true;
        }
        if (event.control == uninstall_id::No) return false;
    }
}

// Starts the removal run from the temporary copy and waits, a bounded time,
// until it has taken what it needs. False when it could not be started.
bool StartRemovalRun(const std::string& tempFolder, const Program& program, int askFolders,
                     const std::string& installedLogPath) {
    ShellOpenOptions options;
    options.parameters = RemovalRunParameters(askFolders) + " \"" + installedLogPath + "\"";
    options.folder = tempFolder;
    const ShellOpenResult opened = ShellOpen(tempFolder + program.ownFileName, options);
    if (!opened.started) return false;
    // The removal run reads its log before it first waits for input.
    if (opened.process) WaitForInputIdle(opened.process.get(), RemovalRunTakeOverMs);
    return true;
}

void ConfirmationRun(const Program& program) {
    Win32SystemPort system;
    Win32FileSystemPort fileSystem;
    ReadLog read;
    const std::string installedLogPath = fileSystem.FullLongPath(program.logName);
    auto readTrustedLog = [&] {
        read = ReadLogOnce(program.logName, true);
        if (read.read && JudgeLog(system.Registry(), fileSystem, read.digestPaths, read.bytes,
                                  InstalledUninstaller(installedLogPath, program.ownFileName)) != LogTrust::Refused) {
            return true;
        }
        gadgets::MessageOk(nullptr, MessageTitle, "Can't find " + program.logName + "!");
        return false;
    };
    if (!readTrustedLog()) return;
    // Only once the log has passed every check is an interrupted installation
    // of its product undone, which may put an earlier log back: that one is
    // judged again.
    if (UndoInterruptedInstallation(ParseUninstallLog(read.bytes, false).productName, MessageTitle) ==
            InterruptedInstallationAnswer::Stop ||
        !readTrustedLog()) {
        return;
    }
    const UninstallLog log = ParseUninstallLog(read.bytes, false);
    int askFolders = 0;
    if (!AskForConfirmation(log, askFolders)) return;

    // The copy of the log is written from the bytes judged here.
    SelfDeletionCopies copies =
        PrepareSelfDeletion(system, program.ownPath, program.ownFileName, program.logName, read.bytes);
    if (copies.TempFolder().empty()) return;  // nothing has been changed
    if (!StartRemovalRun(copies.TempFolder(), program, askFolders, installedLogPath)) copies.Discard();
}

// Runs the product's own uninstall program and waits for its end, handling
// (and discarding) window events meanwhile so the window stays painted.
void RunUninstallProgram(const UninstallLog& log) {
    ShellOpenOptions options;
    options.parameters = log.uninstallParameters;
    options.folder = FolderPart(log.uninstallProgram);
    const ShellOpenResult opened = ShellOpen(log.uninstallProgram, options);
    if (!opened.process) return;
    HANDLE handle = opened.process.get();
    for (;;) {
        const DWORD woken = MsgWaitForMultipleObjects(1, &handle, FALSE, INFINITE, QS_ALLINPUT);
        if (woken != WAIT_OBJECT_0 + 1) break;  // ended, or the wait failed
        DrainEvents();
    }
}

void RemovalRun(const Program& program) {
    const int askFolders = AskFoldersArgument(program.arguments);
    // The installation's log, for its digest and the registration: named by
    // the confirmation run, or this folder's own when started in place.
    const bool inPlace = program.arguments.size() <= 3;
    Win32FileSystemPort fileSystem;
    const std::string installedLogPath = fileSystem.FullLongPath(inPlace ? program.logName : program.arguments[3]);
    Win32SystemPort system;
    UniqueFile heldBatch = HoldSelfDeleteBatch(ResolveDirectory(system, DirCurrent));
    ReadLog read = ReadLogOnce(program.logName, inPlace);
    if (!inPlace) read.digestPaths = DigestPathsOf(installedLogPath);
    const LogTrust trust = read.read ? JudgeLog(system.Registry(), fileSystem, read.digestPaths, read.bytes,
                                                InstalledUninstaller(installedLogPath, program.ownFileName))
                                     : LogTrust::Refused;
    if (trust == LogTrust::Refused) {
        gadgets::MessageOk(nullptr, MessageTitle, "Fatal error with " + program.logName + "!");
        return;
    }
    const UninstallLog log = ParseUninstallLog(read.bytes, true);
    RemoveRegistration(system.Registry(), log, installedLogPath, read.digestPaths, program.ownFileName);
    {
        gadgets::WindowOptions options;
        options.closeBox = false;
        options.visible = false;   // shown once it is complete
        gadgets::UniqueWindow window(gadgets::OpenWindow(log.productName, 510, 410, options));
        HWND w = window.get();
        HWND list = w ? gadgets::AddListBox(w, uninstall_id::ProgressList, 5, 5, 500, 375) : nullptr;
        HWND close = w ? gadgets::AddButton(w, uninstall_id::CloseButton, 5, 385, 500, 20, log.closeText) : nullptr;
        if (list != nullptr && close != nullptr) {
            gadgets::Enable(close, false);
            gadgets::Show(w, true);
            // The log's program runs elevated: only from a log nobody changed.
            if (trust == LogTrust::Verified && !log.uninstallProgram.empty()) RunUninstallProgram(log);

            RemovalJob job;
            job.productName = log.productName;
            job.folderQuestion = log.folderQuestion;
            job.files = log.files;
            job.folders = log.folders;
            job.askFolders = askFolders;
            job.ownLogPath = installedLogPath;
            std::set<std::string> systemLinks;
            const ProtectedFolders protectedFolders = SystemProtectedFolders(system, systemLinks);
            Win32RemovalPort port(w, list, std::move(systemLinks));
            if (trust == LogTrust::Verified) {
                RemoveInstalledItems(job, protectedFolders, port.Ports());
            } else {
                RemoveWithinBounds(job, BoundsOfLog(system, fileSystem, installedLogPath, program.ownFileName),
                                   protectedFolders, port.Ports());
            }
            port.ShowNewestLine();

            gadgets::Enable(close, true);
            for (;;) {
                const gadgets::Event event = gadgets::WaitEvent();
                if (event.window != w) continue;
                if (event.kind == gadgets::EventKind::CloseBox) break;
                if (event.kind == gadgets::EventKind::Click && event.control == uninstall_id::CloseButton) break;
            }
        }
    }
    StartSelfDeletion(system, heldBatch, program.ownFileName, program.logName);
}

}  // namespace

int RunUninstaller() {
    RestrictDllSearchToSystemDirectory();
    const Program program = StartUp();
    if (IsRemovalRun(program.arguments)) {
        RemovalRun(program);
    } else {
        ConfirmationRun(program);
    }
    return 0;
}

}  // namespace suite
