#pragma once
// The removal engine: deletes the log's files, retrying a stubborn one for a
// few seconds, then its folders, and reports each item as a progress line.

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "common/clock_port.h"
#include "common/delete_with_retry.h"
#include "uninstall/protected_folders.h"

namespace suite {

constexpr const char* NotRemovedPrefix = "-- ";
constexpr const char* SectionSeparatorLine = "  ";

enum class PathState { Missing, Present, Unknown };

// What the engine does to the system; the Win32 shell makes the real calls.
// Every deletion goes through the path as it stands and never through a link
// on the way; a link at the end is removed as a link.
class RemovalPort {
public:
    virtual ~RemovalPort() = default;
    // Names avoid the Win32 macros (DeleteFile), which would rename them.
    virtual DeleteAttempt RemoveFile(const std::string& path) = 0;
    // Missing only when the system says there is nothing of that name;
    // Unknown when it cannot tell (a path too long, a folder it may not list).
    virtual PathState StateOf(const std::string& path) = 0;
    virtual void SetFileAttributeBits(const std::string& path, std::uint32_t bits) = 0;
    virtual bool IsFolderEmpty(const std::string& folder) = 0;
    // Removes an empty folder (or a link to one, leaving its target).
    virtual void RemoveEmptyFolder(const std::string& folder) = 0;
    // Removes every folder of the tree that holds no file, deepest first,
    // and then the folder itself when it is empty; files are never touched.
    virtual void RemoveEmptyFolders(const std::string& folder) = 0;
    // Forced recursive delete that leaves every file whose path, compared
    // with ComparableLogPath, is in keep, and so the folders that hold one.
    virtual void DeleteFolderTree(const std::string& folder, const std::set<std::string>& keep) = 0;
    // Every uninstall log (UnInstall*.inf) in the folder, and with
    // wholeTree in every folder below it, links not followed.
    virtual std::vector<std::string> FindUninstallLogs(const std::string& folder, bool wholeTree) = 0;
    // A whole small file; false when it cannot be read.
    virtual bool ReadSmallFile(const std::string& path, std::string& bytes) = 0;
    // The path made absolute the way the file system reads it, and, where the
    // system can tell, the same with short names and every link resolved.
    virtual std::vector<std::string> PathForms(const std::string& path) = 0;
};

// What the engine shows its user.
class RemovalUi {
public:
    virtual ~RemovalUi() = default;
    // A message box with Yes and No; true for Yes.
    virtual bool AskYesNo(const std::string& title, const std::string& text) = 0;
    virtual void AddProgressLine(const std::string& text) = 0;
};

// The engine's three seams: the files, its user, and the clock its retries
// wait by.
struct RemovalPorts {
    RemovalPort& files;
    RemovalUi& ui;
    ClockPort& clock;
};

struct RemovalJob {
    std::string productName;     // title of the folder question
    std::string folderQuestion;  // its first line
    std::vector<std::string> files;
    std::vector<std::string> folders;  // newest first as a rule, without trailing backslash
    int askFolders = 0;                // 0: folders that still hold files go without a question
    // The log being obeyed, as it lies in the installation folder: the one
    // uninstall log in the tree that is not another product's. Its folder is
    // the installation folder, removed at the end once it is empty.
    std::string ownLogPath;
};

// Files first (each retried about once a second for about five seconds, then
// reported with "-- " when it still exists), the separator line of two
// spaces, then the folders, each after every listed folder inside it and in
// the log's order otherwise (OrderDeepestFirst): an empty one, or any one
// when askFolders is 0, is deleted recursively; otherwise only after Yes, and
// after No no line is written. A folder the guard never lets go is reported
// with "-- "; one inside a protected tree goes only when empty, else "-- ". A
// recursive delete keeps every other product's uninstall log, its
// uninstaller and the files it lists. A folder still there afterwards is
// reported with "-- ".
void RemoveInstalledItems(const RemovalJob& job, const ProtectedFolders& protectedFolders, const RemovalPorts& ports);

// Deletes one file with the retry: true when it was deleted or is gone.
bool RemoveFileWithRetry(const std::string& path, RemovalPort& files, ClockPort& clock);

// True for a file name the installer gives its logs: "UnInstall" and ".inf"
// around anything, letter case aside.
bool IsUninstallLogName(const std::string& fileName);

}  // namespace suite
