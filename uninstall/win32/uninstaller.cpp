#include "uninstaller.h"

#include <windows.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "command_line.h"
#include "file_io.h"
#include "file_operations.h"
#include "gadgets.h"
#include "interrupted_installation.h"
#include "registration.h"
#include "registry.h"
#include "removal.h"
#include "self_deletion.h"
#include "uninstall_log.h"
#include "unique_handle.h"
#include "win32_removal.h"
#include "win32_system.h"
#include "window_ids.h"

namespace suite {
namespace {

constexpr const char* MessageTitle = "Uninstall";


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

bool ReadLog(const std::string& logName, bool withLists, UninstallLog& log) {
    std::vector<unsigned char> bytes;
    if (!ReadWholeFile(logName, bytes)) return false;
    log = ParseUninstallLog(std::string(bytes.begin(), bytes.end()), withLists);
    return true;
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

void StartRemovalRun(const std::string& tempFolder, const Program& program, int askFolders) {
    const std::string file = tempFolder + program.ownFileName;
    const std::string parameters = RemovalRunParameters(askFolders);
    SHELLEXECUTEINFOA info = {};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_FLAG_NO_UI;
    info.lpVerb = "open";
    info.lpFile = file.c_str();
    info.lpParameters = parameters.c_str();
    info.lpDirectory = tempFolder.c_str();
    info.nShow = SW_SHOWNORMAL;
    ShellExecuteExA(&info);
}

void ConfirmationRun(const Program& program) {
    UndoInterruptedInstallationOfLog(program.logName, MessageTitle);
    UninstallLog log;
    if (!ReadLog(program.logName, false, log)) {
        gadgets::MessageOk(nullptr, MessageTitle, "Can't find " + program.logName + "!");
        return;
    }
    int askFolders = 0;
    if (!AskForConfirmation(log, askFolders)) return;

    Win32SystemPort system;
    const std::string tempFolder =
        PrepareSelfDeletion(system, program.ownPath, program.ownFileName, program.logName);
    if (tempFolder.empty()) return;  // nothing has been changed

    const std::string key = UninstallKeyPath(log.productName);
    if (!key.empty()) RegistryDeleteKeyTree(system.Registry(), HkeyLocalMachine, key, "");
    StartRemovalRun(tempFolder, program, askFolders);
}

// Runs the product's own uninstall program and waits for its end, handling
// (and discarding) window events meanwhile so the window stays painted.
void RunUninstallProgram(const UninstallLog& log) {
    const std::string folder = FolderPart(log.uninstallProgram);
    SHELLEXECUTEINFOA info = {};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
    info.lpVerb = "open";
    info.lpFile = log.uninstallProgram.c_str();
    info.lpParameters = log.uninstallParameters.c_str();
    info.lpDirectory = folder.empty() ? nullptr : folder.c_str();
    info.nShow = SW_SHOWNORMAL;
    if (!ShellExecuteExA(&info)) return;
    UniqueHandle process(info.hProcess);
    if (!process) return;
    HANDLE handle = process.get();
    for (;;) {
        const DWORD woken = MsgWaitForMultipleObjects(1, &handle, FALSE, INFINITE, QS_ALLINPUT);
        if (woken != WAIT_OBJECT_0 + 1) break;  // ended, or the wait failed
        DrainEvents();
    }
}

void RemovalRun(const Program& program) {
    const int askFolders = AskFoldersArgument(program.arguments);
    UninstallLog log;
    if (!ReadLog(program.logName, true, log)) {
        gadgets::MessageOk(nullptr, MessageTitle, "Fatal error with " + program.logName + "!");
        return;
    }
    Win32SystemPort system;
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
            if (!log.uninstallProgram.empty()) RunUninstallProgram(log);

            RemovalJob job;
            job.productName = log.productName;
            job.folderQuestion = log.folderQuestion;
            job.files = log.files;
            job.folders = log.folders;
            job.askFolders = askFolders;
            Win32RemovalPort port(w, list);
            RemoveInstalledItems(job, SystemProtectedFolders(system), port);

            gadgets::Enable(close, true);
            for (;;) {
                const gadgets::Event event = gadgets::WaitEvent();
                if (event.window != w) continue;
                if (event.kind == gadgets::EventKind::CloseBox) break;
                if (event.kind == gadgets::EventKind::Click && event.control == uninstall_id::CloseButton) break;
            }
        }
    }
    StartSelfDeletion(system);
}

}  // namespace

int RunUninstaller() {
    const Program program = StartUp();
    if (IsRemovalRun(program.arguments)) {
        RemovalRun(program);
    } else {
        ConfirmationRun(program);
    }
    return 0;
}

}  // namespace suite
