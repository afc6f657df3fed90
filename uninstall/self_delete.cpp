#include "uninstall/self_delete.h"

#include "common/directories.h"
#include "common/path_names.h"
#include "common/text.h"

namespace suite {

std::string BatchStem(const std::string& tempFolder) {
    return tempFolder.empty() ? std::string() : tempFolder.substr(0, tempFolder.size() - 1);
}

std::string TempFolderName(const std::string& tempFolder) { return FilePart(BatchStem(tempFolder)); }

bool IsMadeTempFolderName(const std::string& name) {
    const std::string prefix = TempNamePrefix;
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return false;
    for (std::size_t i = prefix.size(); i < name.size(); ++i) {
        const char c = name[i];
        if (!IsAsciiLetter(c) && !(c >= '0' && c <= '9') && c != '.') return false;
    }
    return true;
}

std::string SelfDeleteBatchPath(const std::string& tempFolder) {
    return tempFolder + TempFolderName(tempFolder) + BatchSuffix;
}

std::string BatchLiteral(const std::string& path) {
    std::string out = "\"";
    for (char c : path) {
        out += c;
        if (c == '%') out += '%';
    }
    out += '"';
    return out;
}

std::vector<std::string> SelfDeleteBatchLines(const std::string& tempFolder, const std::string& ownFileName,
                                              const std::string& logName, const std::string& systemFolder) {
    const std::string program = BatchLiteral(tempFolder + ownFileName);
    const std::string log = BatchLiteral(tempFolder + logName);
    return {
        "@echo off",
        // As the interpreter's current folder, the folder cannot be renamed or
        // replaced while the batch is read from it, line by line.
        "cd /d " + BatchLiteral(BatchStem(tempFolder)),
        "set round=0",
        ":marke",
        "del " + program,
        "del " + log,
        "if exist " + program + " goto warten",
        "if exist " + log + " goto warten",
        "goto ende",
        ":warten",
        // The copy stays in use until the removal run has ended; a copy held for
        // another reason must not keep the hidden batch waiting for ever.
        "set /a round+=1",
        "if %round% GTR " + std::to_string(BatchWaitRounds) + " goto ende",
        BatchLiteral(systemFolder + "ping.exe") + " -n 2 127.0.0.1 >nul",
        "goto marke",
        ":ende",
        // Out of the folder and back to the command line, which removes it
        // with this batch: the folder cannot go while it is the interpreter's
        // current folder, nor on Wine while the batch runs, which Wine's
        // interpreter keeps open. One line, so nothing more is read from it.
        "cd .. & exit /b",
    };
}

std::string SelfDeleteBatchText(const std::string& tempFolder, const std::string& ownFileName,
                                const std::string& logName, const std::string& systemFolder) {
    std::string text;
    for (const std::string& line : SelfDeleteBatchLines(tempFolder, ownFileName, logName, systemFolder)) {
        text += line;
        text += "\r\n";
    }
    return text;
}

std::string InterpreterParameters(const std::string& tempFolder, const std::string& systemFolder) {
    const std::string name = TempFolderName(tempFolder);
    // A "%" would be expanded on the command line even inside quotes.
    if (!IsMadeTempFolderName(name) || systemFolder.empty() || systemFolder.find('%') != std::string::npos ||
        systemFolder.find('"') != std::string::npos) {
        return std::string();
    }
    // Another program (a virus scanner, an indexer) may be looking into the
    // folder for a moment, which makes its removal fail: it is tried again a
    // few times. Wine's parser takes ">nul)" for a file name: hence the space.
    return "/D /E:ON /V:OFF /C call " + name + "\\" + name + BatchSuffix + " & for /L %i in (1,1," +
           std::to_string(FolderRemovalRounds) + ") do (if exist " + name + " (rmdir /S /Q " + name +
           " & if exist " + name + " \"" + systemFolder + "ping.exe\" -n 2 127.0.0.1 >nul ) )";
}

void RemoveCopiesNowOrAtRestart(FileSystemPort& files, const std::string& tempFolder, const std::string& ownFileName,
                                const std::string& logName) {
    for (const std::string& file : {tempFolder + ownFileName, tempFolder + logName, tempFolder + MovedUninstallerName,
                                     SelfDeleteBatchPath(tempFolder)}) {
        if (!files.RemoveFile(file) && files.Examine(file).Exists()) files.ScheduleRemovalAtRestart(file);
    }
    const std::string folder = BatchStem(tempFolder);
    if (!files.RemoveFolder(folder) && files.Examine(folder).Exists()) files.ScheduleRemovalAtRestart(folder);
}

}  // namespace suite
