#pragma once
// The self-delete batch: written beside the temporary folder that holds the
// removal run's copies of the uninstaller and its log, it waits until both
// copies can be deleted, then removes the folder and itself.

#include <string>
#include <vector>

namespace suite {

constexpr const char* BatchSuffix = "-del.bat";
// Upper bound of the wait on the NT family, in rounds of about a second.
constexpr int BatchWaitRounds = 300;
// Rounds of about a second in which the batch tries again to remove its folder.
constexpr int FolderRemovalRounds = 10;

// tempFolder without its trailing backslash.
std::string BatchStem(const std::string& tempFolder);
// BatchStem + "-del.bat": beside the temporary folder, not in it.
std::string SelfDeleteBatchPath(const std::string& tempFolder);

// A path as the command interpreter takes it literally in a batch file: in
// double quotes (spaces, "&", "^", "(" and ")" lose their meaning there) and
// with every "%" doubled (expansion happens inside quotes too).
std::string BatchLiteral(const std::string& path);

// The batch's lines, without line ends. Both interpreter families run it:
// lines one family does not know fail without effect (rmdir or deltree, the
// counter and setlocal on the older family, which then waits unbounded).
std::vector<std::string> SelfDeleteBatchLines(const std::string& tempFolder, const std::string& ownFileName,
                                              const std::string& logName);
// The lines, each ending with CR LF.
std::string SelfDeleteBatchText(const std::string& tempFolder, const std::string& ownFileName,
                                const std::string& logName);

// The batch is run by the command interpreter in the batch's own folder and
// named by its bare file name, so that no character of the folder's path
// reaches a command line: "/C .\" and the file name.
std::string InterpreterParameters(const std::string& batchPath);

}  // namespace suite
