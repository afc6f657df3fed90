#pragma once
// The removal engine's port on the real Win32 API, with the removal window's
// progress list, and the folders a log line must never have deleted.

#include <windows.h>

#include "common/system_port.h"
#include "common/win32/progress_lines.h"
#include "common/win32/win32_file_system.h"
#include "uninstall/protected_folders.h"
#include "uninstall/removal.h"
#include "uninstall/win32/link_safe_files.h"

namespace suite {

// The files, the user and the clock of the removal in one: its pauses keep
// the window painted.
class Win32RemovalPort : public RemovalPort, public RemovalUi, public ClockPort {
public:
    // window owns the folder question; list receives the progress lines
    // (both null when nothing is shown). systemLinks: the system's own
    // folders that are links (SystemProtectedFolders).
    Win32RemovalPort(HWND window, HWND list, std::set<std::string> systemLinks)
        : window_(window), progress_(list), safeFiles_(std::move(systemLinks)) {}

    // The program that started this run (the installed uninstaller, whose
    // confirmation run may still be running from it, or waiting for this
    // run's end): when the system will not delete it, it is moved to
    // newPath, in the folder the self-delete batch removes, and counts as
    // deleted.
    void MoveAsideWhileRunning(const std::string& program, const std::string& newPath);

    DeleteAttempt RemoveFile(const std::string& path) override;
    PathState StateOf(const std::string& path) override;
    void SetFileAttributeBits(const std::string& path, std::uint32_t bits) override;
    bool IsFolderEmpty(const std::string& folder) override;
    void RemoveEmptyFolder(const std::string& folder) override;
    void RemoveEmptyFolders(const std::string& folder) override;
    void DeleteFolderTree(const std::string& folder, const std::set<std::string>& keep) override;
    std::vector<std::string> FindUninstallLogs(const std::string& folder, bool wholeTree) override;
    bool ReadSmallFile(const std::string& path, std::string& bytes) override;
    std::vector<std::string> PathForms(const std::string& path) override;
    bool AskYesNo(const std::string& title, const std::string& text) override;
    // Appends the line; at most every ProgressLines::ShowIntervalMs (and before a
    // question or a pause) scrolls the newest line into view, repaints, then
    // takes every pending window event and discards it, so that clicks and
    // close requests made during the removal have no effect.
    void AddProgressLine(const std::string& text) override;
    // The newest line in view and the window painted now; called once the
    // removal is over too.
    void ShowNewestLine();
    std::uint32_t Milliseconds() override;
    void Pause(std::uint32_t milliseconds) override;

private:
    HWND window_;
    std::string runningProgram_;   // ComparableLogPath form, "" once moved or when none
    std::string movedProgram_;
    ProgressLines progress_;
    LinkSafeFiles safeFiles_;
    Win32FileSystemPort files_;
    Win32ClockPort clock_;
};

// The Windows and system folders, Program Files and Common Files in both
// views, ProgramData, the profiles' folder, every user profile and every
// shell folder, as far as this system names them: none of them is ever
// deleted, and a folder inside one only when it is empty.
// systemLinks receives those of them that are links, in ComparableLogPath
// form: a path may go through them.
ProtectedFolders SystemProtectedFolders(SystemPort& system, std::set<std::string>& systemLinks);

// Every pending window event, handled and discarded.
void DrainEvents();

}  // namespace suite
