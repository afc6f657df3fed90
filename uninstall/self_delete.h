#pragma once
// The self-delete batch: written into the temporary folder that holds the
// removal run's copies of the uninstaller and its log (for administrators and
// the system only when elevated, so that the elevated interpreter never reads
// what a user may write), it waits until both copies can be deleted; the
// interpreter's own command line then removes the folder, and the batch with
// it, once the batch has ended and the interpreter has left the folder.

#include <string>
#include <vector>

#include "common/file_system_port.h"

namespace suite {

constexpr const char* BatchSuffix = "-del.bat";
// Upper bound of the wait for the copies, in rounds of about a second.
constexpr int BatchWaitRounds = 300;
// Rounds of about a second in which the folder's removal is tried again.
constexpr int FolderRemovalRounds = 10;
// The installed uninstaller, moved into the folder by the removal run while
// its confirmation run still runs from it; it goes with the folder.
constexpr const char* MovedUninstallerName = "confirmation run.exe";

// tempFolder without its trailing backslash.
std::string BatchStem(const std::string& tempFolder);
// The folder's own name, "~PB3F.TMP" for "C:\TEMP\~PB3F.TMP\".
std::string TempFolderName(const std::string& tempFolder);
// True for a name as CreateTempDirectory makes them: the prefix "~PB", then
// letters, digits and dots only, none of which a command line reads as more
// than a name.
bool IsMadeTempFolderName(const std::string& name);
// tempFolder + its own name + "-del.bat": inside the folder, not beside it.
std::string SelfDeleteBatchPath(const std::string& tempFolder);

// A path as the command interpreter takes it literally in a batch file: in
// double quotes (spaces, "&", "^", "(" and ")" lose their meaning there) and
// with every "%" doubled (expansion happens inside quotes too).
std::string BatchLiteral(const std::string& path);

// The batch's lines, without line ends. Every program it runs is named by its
// full path in systemFolder (ending in a backslash): neither the folder it
// runs in nor PATH is searched. It is run as InterpreterParameters says, so
// a "!" in a path stays literal (delayed expansion is off) and nothing of
// the registry's AutoRun runs before it.
std::vector<std::string> SelfDeleteBatchLines(const std::string& tempFolder, const std::string& ownFileName,
                                              const std::string& logName, const std::string& systemFolder);
// The lines, each ending with CR LF.
std::string SelfDeleteBatchText(const std::string& tempFolder, const std::string& ownFileName,
                                const std::string& logName, const std::string& systemFolder);

// The parameters of the system's command interpreter, started in the folder
// that holds tempFolder: without AutoRun commands, with extensions on and
// delayed expansion off whatever the registry says, it calls the batch
// through the folder's own name, then removes the folder by that name, a few
// times with pauses. No character of the folder's path reaches the command
// line. "" when the folder's name is not one this program makes or
// systemFolder holds a "%".
std::string InterpreterParameters(const std::string& tempFolder, const std::string& systemFolder);

// For a batch that cannot be started: the two copies, the moved installed
// uninstaller and the batch, then the folder, each removed at once or, where
// it cannot go now (the running copy of the program), at the next restart,
// in this order.
void RemoveCopiesNowOrAtRestart(FileSystemPort& files, const std::string& tempFolder, const std::string& ownFileName,
                                const std::string& logName);

}  // namespace suite
