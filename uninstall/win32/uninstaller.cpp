#include "uninstall/win32/uninstaller.h"

#include <windows.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "common/directories.h"
#include "common/exit_codes.h"
#include "common/file_operations.h"
#include "common/log_digest.h"
#include "common/path_names.h"
#include "common/registry.h"
#include "common/run_log.h"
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
#include "uninstall/removal_record.h"
#include "uninstall/removal_switches.h"
#include "uninstall/self_delete.h"
#include "uninstall/unverified_removal.h"
#include "uninstall/win32/removal_handover.h"
#include "uninstall/win32/run_report.h"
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
    // The program's name and the arguments that are no switch: the removal
    // run's "/Uninstall", 0 or 1 and the installation's log.
    std::vector<std::string> positional;
    RemovalSwitches switches;
};

std::string FullPath(const std::string& path) {
    char buffer[MAX_PATH * 4] = {};
    char* filePart = nullptr;
    const DWORD length = GetFullPathNameA(path.c_str(), sizeof buffer, buffer, &filePart);
    return length == 0 || length >= sizeof buffer ? path : std::string(buffer, length);
}

// Start-up of both runs: the program's own folder becomes the current folder.
Program StartUp() {
    Program program;
    char path[MAX_PATH + 1] = {};
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    program.ownPath.assign(path, length < MAX_PATH ? length : MAX_PATH);
    program.arguments = SplitCommandLine(GetCommandLineA());
    if (!program.arguments.empty()) {
        program.switches = ReadRemovalSwitches({program.arguments.begin() + 1, program.arguments.end()});
        program.positional.push_back(program.arguments.front());
    }
    program.positional.insert(program.positional.end(), program.switches.others.begin(),
                              program.switches.others.end());
    // A log is named from the caller's current folder, which is left here.
    if (!program.switches.logPath.empty()) program.switches.logPath = FullPath(program.switches.logPath);
    const std::string folder = FolderPart(program.ownPath);
    if (!folder.empty()) SetCurrentDirectoryA(folder.c_str());
    program.ownFileName = program.ownPath.substr(folder.size());
    program.logName = UninstallLogName(program.ownFileName);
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
// under way, and the registration only when it is this uninstaller's. False
// when it was this uninstaller's and stays.
bool RemoveRegistration(RegistryPort& registry, const UninstallLog& log, const std::string& installedLogPath,
                        const std::vector<std::string>& digestPaths, const std::string& ownFileName, RunLog& runLog) {
    const std::string key = UninstallKeyPath(log.productName);
    Win32FileSystemPort fileSystem;
    bool removed = true;
    if (!key.empty() &&
        NamesUninstaller(fileSystem, RegistryReadValue(registry, HkeyLocalMachine, key, UninstallStringValue, ""),
                         InstalledUninstaller(installedLogPath, ownFileName))) {
        RegistryDeleteKeyTree(registry, HkeyLocalMachine, key, "");
        removed = RegistryReadValue(registry, HkeyLocalMachine, key, UninstallStringValue, "").empty();
        if (removed) runLog.Value("Registration removed", "HKEY_LOCAL_MACHINE\\" + key);
    } else {
        runLog.Line("No registration of the product names this uninstaller: none is removed");
    }
    DeleteLogDigest(registry, digestPaths);
    return removed;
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

// Starts the removal run from the temporary copy, the switches after the
// arguments it always had.
ShellOpenResult StartRemovalRun(const std::string& tempFolder, const Program& program, int askFolders,
                                const std::string& installedLogPath, const std::string& switches) {
    ShellOpenOptions options;
    options.parameters = RemovalRunParameters(askFolders) + " \"" + installedLogPath + "\"";
    if (!switches.empty()) options.parameters += " " + switches;
    options.folder = tempFolder;
    return ShellOpen(tempFolder + program.ownFileName, options);
}

int ConfirmationRun(const Program& program) {
    const RemovalMode mode = program.switches.mode;
    RunReport report(program.switches);
    int exitCode = ExitDone;
    if (!report.Start(false, program.ownPath, false, exitCode)) return exitCode;
    Win32SystemPort system;
    Win32FileSystemPort fileSystem;
    ReadLog read;
    const std::string installedLogPath = fileSystem.FullLongPath(program.logName);
    // said: whether the run's log names the judgement even when it is the
    // one of the first reading.
    LogJudgement judgement;
    auto readTrustedLog = [&](bool said) {
        read = ReadLogOnce(program.logName, true);
        const LogJudgement before = judgement;
        judgement = read.read ? JudgeLogWithReason(system.Registry(), fileSystem, read.digestPaths, read.bytes,
                                                   InstalledUninstaller(installedLogPath, program.ownFileName))
                              : LogJudgement{};
        if (said || judgement.reason != before.reason || !read.read) {
            report.Log().Value("Log " + installedLogPath,
                               read.read ? LogJudgementText(judgement.reason) : "refused: it cannot be read");
        }
        if (read.read && judgement.trust != LogTrust::Refused) return true;
        report.Message("Can't find " + program.logName + "!");
        return false;
    };
    if (!readTrustedLog(true)) return report.End(ExitBadStart);
    // Only once the log has passed every check is an interrupted installation
    // of its product undone, which may put an earlier log back: that one is
    // judged again.
    const InterruptedInstallationOutcome interrupted = UndoInterruptedInstallation(
        ParseUninstallLog(read.bytes, false).productName, MessageTitle, PersonAnswers(mode));
    for (const std::string& line : interrupted.lines) report.Log().Line(line);
    if (interrupted.answer == InterruptedInstallationAnswer::Stop) return report.End(ExitCancelled);
    if (!readTrustedLog(!interrupted.lines.empty())) return report.End(ExitBadStart);
    const UninstallLog log = ParseUninstallLog(read.bytes, false);
    report.Log().Value("Product", log.productName);
    // Without a person the folder question is asked, and answered No.
    int askFolders = 1;
    if (PersonAnswers(mode)) {
        report.Log().Line("Question: " + log.confirmText);
        if (!AskForConfirmation(log, askFolders)) {
            report.Log().Line("Answer: No");
            return report.End(ExitCancelled);
        }
        report.Log().Line(askFolders != 0 ? "Answer: Yes, asking before a folder that still holds files is deleted"
                                          : "Answer: Yes, without asking before a folder is deleted");
    } else {
        report.Log().Line("Removal confirmed without a question; folders that still hold files are kept");
    }

    // The copy of the log is written from the bytes judged here.
    SelfDeletionCopies copies =
        PrepareSelfDeletion(system, program.ownPath, program.ownFileName, program.logName, read.bytes);
    if (copies.TempFolder().empty()) {
        report.Log().Line("The temporary copies cannot be made: nothing was changed");
        return report.End(ExitRemovalIncomplete);
    }
    report.Log().Value("Temporary copies", copies.TempFolder());
    const RemovalHandover handover(copies.TempFolder(), program.switches.given);
    // A process's current folder cannot be removed: this run waits in one
    // that is never removed, not in the installation folder.
    const std::string systemFolder = ResolveDirectory(system, DirSystem);
    if (!systemFolder.empty()) SetCurrentDirectoryA(systemFolder.c_str());
    const std::string runLog = report.HandOverLog();
    const ShellOpenResult removalRun = StartRemovalRun(copies.TempFolder(), program, askFolders, installedLogPath,
                                                       HandedOnSwitches(mode, runLog));
    if (!removalRun.started) {
        copies.Discard();
        if (!runLog.empty()) report.Continue(runLog);
        report.Log().Line("The removal run cannot be started: nothing was changed");
        return report.End(ExitRemovalIncomplete);
    }
    if (!removalRun.process) {
        if (!runLog.empty()) report.Continue(runLog);
        report.Log().Line("The removal run's end cannot be waited for");
        return report.End(ExitRemovalIncomplete);
    }
    handover.WaitForTakeOver(removalRun.process.get(), RemovalRunTakeOverMs);
    // The removal run holds what it needs of them.
    copies = SelfDeletionCopies();
    if (!program.switches.given) return ExitDone;
    // The caller learns how the removal ended, once the removal run has
    // closed its part of the log.
    const unsigned long removalExitCode = handover.WaitForResult(removalRun.process.get());
    if (!runLog.empty()) report.Continue(runLog);
    return report.End(CallersExitCode(removalExitCode));
}

// Runs the product's own uninstall program and waits for its end, handling
// (and discarding) window events meanwhile so the window stays painted.
void RunUninstallProgram(const UninstallLog& log, RunLog& runLog) {
    ShellOpenOptions options;
    options.parameters = log.uninstallParameters;
    options.folder = FolderPart(log.uninstallProgram);
    runLog.Value("Uninstall program", log.uninstallProgram + " " + log.uninstallParameters);
    const ShellOpenResult opened = ShellOpen(log.uninstallProgram, options);
    if (!opened.process) {
        runLog.Line(opened.started ? "Uninstall program opened" : "Uninstall program: it cannot be started");
        return;
    }
    HANDLE handle = opened.process.get();
    for (;;) {
        const DWORD woken = MsgWaitForMultipleObjects(1, &handle, FALSE, INFINITE, QS_ALLINPUT);
        if (woken != WAIT_OBJECT_0 + 1) break;  // ended, or the wait failed
        DrainEvents();
    }
    DWORD exitCode = 0;
    GetExitCodeProcess(handle, &exitCode);
    runLog.Value("Uninstall program ended with exit code", DecimalText(exitCode));
}

// Waits for the close button or the close box.
void WaitForClose(HWND window) {
    for (;;) {
        const gadgets::Event event = gadgets::WaitEvent();
        if (event.window != window) continue;
        if (event.kind == gadgets::EventKind::CloseBox) return;
        if (event.kind == gadgets::EventKind::Click && event.control == uninstall_id::CloseButton) return;
    }
}

int RemovalRun(const Program& program) {
    const RemovalMode mode = program.switches.mode;
    const int askFolders = AskFoldersArgument(program.positional);
    // The installation's log, for its digest and the registration: named by
    // the confirmation run, or this folder's own when started in place.
    const bool inPlace = program.positional.size() <= 3;
    Win32FileSystemPort fileSystem;
    const std::string installedLogPath =
        fileSystem.FullLongPath(inPlace ? program.logName : program.positional[3]);
    Win32SystemPort system;
    const std::string tempFolder = ResolveDirectory(system, DirCurrent);
    UniqueFile heldBatch = HoldSelfDeleteBatch(tempFolder);
    ReadLog read = ReadLogOnce(program.logName, inPlace);
    if (!inPlace) read.digestPaths = DigestPathsOf(installedLogPath);
    // What this run needs of its copies it holds now.
    TellTakeOver(tempFolder);

    RunReport report(program.switches);
    int exitCode = ExitDone;
    // With a switch the confirmation run waits for the exit code: it learns
    // it before the batch has taken over the folder.
    const bool tellsResult = !inPlace && program.switches.given;
    if (!report.Start(true, program.ownPath, !inPlace, exitCode)) {
        if (tellsResult) TellResult(tempFolder, exitCode);
        StartSelfDeletion(system, heldBatch, program.ownFileName, program.logName);
        return exitCode;
    }
    const LogJudgement judgement =
        read.read ? JudgeLogWithReason(system.Registry(), fileSystem, read.digestPaths, read.bytes,
                                       InstalledUninstaller(installedLogPath, program.ownFileName))
                  : LogJudgement{};
    report.Log().Value("Log " + installedLogPath,
                       read.read ? LogJudgementText(judgement.reason) : "refused: it cannot be read");
    if (judgement.trust == LogTrust::Refused) {
        report.Message("Fatal error with " + program.logName + "!");
        return report.End(ExitBadStart);
    }
    const LogTrust trust = judgement.trust;
    const UninstallLog log = ParseUninstallLog(read.bytes, true);
    const bool registrationRemoved = RemoveRegistration(system.Registry(), log, installedLogPath, read.digestPaths,
                                                        program.ownFileName, report.Log());
    exitCode = ExitRemovalIncomplete;
    {
        gadgets::UniqueWindow window;
        HWND w = nullptr;
        HWND list = nullptr;
        HWND close = nullptr;
        if (mode != RemovalMode::Silent) {
            gadgets::WindowOptions options;
            options.closeBox = false;
            options.visible = false;   // shown once it is complete
            window.reset(gadgets::OpenWindow(log.productName, 510, 410, options));
            w = window.get();
            list = w ? gadgets::AddListBox(w, uninstall_id::ProgressList, 5, 5, 500, 375) : nullptr;
            close = w ? gadgets::AddButton(w, uninstall_id::CloseButton, 5, 385, 500, 20, log.closeText) : nullptr;
        }
        const bool shown = list != nullptr && close != nullptr;
        if (shown) {
            gadgets::Enable(close, false);
            gadgets::Show(w, true);
        }
        if (shown || mode == RemovalMode::Silent) {
            // The log's program runs elevated: only from a log nobody changed.
            if (trust == LogTrust::Verified && !log.uninstallProgram.empty()) RunUninstallProgram(log, report.Log());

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
            if (!inPlace && IsMadeTempFolderName(TempFolderName(tempFolder))) {
                port.MoveAsideWhileRunning(InstalledUninstaller(installedLogPath, program.ownFileName),
                                           tempFolder + MovedUninstallerName);
            }
            RemovalRecord record(shown ? &port : nullptr, report.Log(), PersonAnswers(mode));
            if (!registrationRemoved) record.LeftOver("HKEY_LOCAL_MACHINE\\" + UninstallKeyPath(log.productName));
            const RemovalPorts ports{port, record, port};
            if (trust == LogTrust::Verified) {
                RemoveInstalledItems(job, protectedFolders, ports);
            } else {
                RemoveWithinBounds(job, BoundsOfLog(system, fileSystem, installedLogPath, program.ownFileName),
                                   protectedFolders, ports);
            }
            port.ShowNewestLine();
            exitCode = record.ExitCode();
            if (shown && PersonAnswers(mode)) {
                gadgets::Enable(close, true);
                WaitForClose(w);
            }
        } else {
            report.Log().Line("The removal window cannot be opened: nothing was removed");
        }
    }
    // With a switch the confirmation run waits, and ends the log.
    exitCode = report.End(exitCode, inPlace || !program.switches.given ? "Exit code" : "Removal run's exit code");
    if (tellsResult) TellResult(tempFolder, exitCode);
    StartSelfDeletion(system, heldBatch, program.ownFileName, program.logName);
    return exitCode;
}

}  // namespace

int RunUninstaller() {
    RestrictDllSearchToSystemDirectory();
    const Program program = StartUp();
    return IsRemovalRun(program.arguments) ? RemovalRun(program) : ConfirmationRun(program);
}

}  // namespace suite
