#pragma once
// The removal engine: deletes the log's files, retrying a stubborn one for a
// few seconds, then its folders, and reports each item as a progress line.

#include <cstdint>
#include <string>
#include <vector>

#include "protected_folders.h"

namespace suite {

constexpr std::uint32_t FileRetryMs = 5000;
constexpr std::uint32_t FileRetryPauseMs = 1000;
constexpr const char* NotRemovedPrefix = "-- ";
constexpr const char* SectionSeparatorLine = "  ";

// What the engine does to the system; the Win32 shell makes the real calls.
class RemovalPort {
public:
    virtual ~RemovalPort() = default;
    // Names avoid the Win32 macros (DeleteFile), which would rename them.
    virtual bool RemoveFile(const std::string& path) = 0;
    // -1 for a missing path, -2 for a folder, else the size in bytes.
    virtual std::int64_t FileSize(const std::string& path) = 0;
    virtual void SetFileAttributeBits(const std::string& path, std::uint32_t bits) = 0;
    virtual bool IsFolderEmpty(const std::string& folder) = 0;
    // Forced recursive delete; its outcome is not reported.
    virtual void DeleteFolderTree(const std::string& folder) = 0;
    // The path made absolute the way the file system reads it, and, where the
    // system can tell, the same with every link on the way resolved.
    virtual std::vector<std::string> PathForms(const std::string& path) = 0;
    // A message box with Yes and No; true for Yes.
    virtual bool AskYesNo(const std::string& title, const std::string& text) = 0;
    virtual void AddProgressLine(const std::string& text) = 0;
    virtual std::uint32_t Milliseconds() = 0;
    virtual void Pause(std::uint32_t milliseconds) = 0;
};

struct RemovalJob {
    std::string productName;     // title of the folder question
    std::string folderQuestion;  // its first line
    std::vector<std::string> files;
    std::vector<std::string> folders;  // newest first, without trailing backslash
    int askFolders = 0;                // 0: folders that still hold files go without a question
};

// Files first (each retried about once a second for about five seconds, then
// reported with "-- " when it still exists), the separator line of two
// spaces, then the folders: an empty one, or any one when askFolders is 0, is
// deleted recursively; otherwise only after Yes, and after No no line is
// written. A folder line naming a protected folder is never deleted and is
// reported with "-- ".
void RemoveInstalledItems(const RemovalJob& job, const ProtectedFolders& protectedFolders, RemovalPort& port);

// Deletes one file with the retry: true when it was deleted or is gone.
bool RemoveFileWithRetry(const std::string& path, RemovalPort& port);

// The folder question's text: the question, one LF, the folder.
std::string FolderQuestionText(const std::string& question, const std::string& folder);

}  // namespace suite
