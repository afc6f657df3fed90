#include "uninstall/self_delete.h"

#include "common/path_names.h"

namespace suite {

std::string BatchStem(const std::string& tempFolder) {
    return tempFolder.empty() ? std::string() : tempFolder.substr(0, tempFolder.size() - 1);
}

std::string SelfDeleteBatchPath(const std::string& tempFolder) { return BatchStem(tempFolder) + BatchSuffix; }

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
                                              const std::string& logName) {
    const std::string program = BatchLiteral(tempFolder + ownFileName);
    const std::string log = BatchLiteral(tempFolder + logName);
    const std::string stem = BatchLiteral(BatchStem(tempFolder));
    const std::string self = BatchLiteral(SelfDeleteBatchPath(tempFolder));
    return {
        "@echo off",
        // A "!" in a path stays literal even where delayed expansion is on by default.
        "setlocal DisableDelayedExpansion",
        "set round=0",
        "set tries=0",
        ":marke",
        "del " + program,
        "del " + log,
        "if exist " + program + " goto warten",
        "if exist " + log + " goto warten",
        "goto fertig",
        ":warten",
        // The copy stays in use until the removal run has ended; a copy held for
        // another reason must not keep the hidden batch waiting for ever.
        "set /a round+=1",
        "if %round% GTR " + std::to_string(BatchWaitRounds) + " goto fertig",
        "ping -n 2 127.0.0.1 >nul",
        "goto marke",
        ":fertig",
        "rmdir /S /Q " + stem,
        "deltree /Y " + stem,
        // Another program (a virus scanner, an indexer) may be looking into the
        // folder for a moment, which makes the removal fail: try again a few times.
        "if not exist " + stem + " goto ende",
        "set /a tries+=1",
        "if %tries% GTR " + std::to_string(FolderRemovalRounds) + " goto ende",
        "ping -n 2 127.0.0.1 >nul",
        "goto fertig",
        ":ende",
        "del " + self,
        "exit",
    };
}

std::string SelfDeleteBatchText(const std::string& tempFolder, const std::string& ownFileName,
                                const std::string& logName) {
    std::string text;
    for (const std::string& line : SelfDeleteBatchLines(tempFolder, ownFileName, logName)) {
        text += line;
        text += "\r\n";
    }
    return text;
}

std::string InterpreterParameters(const std::string& batchPath) {
    // ".\" names the working folder itself, whatever the interpreter's search rules.
    return "/C .\\" + FilePart(batchPath);
}

}  // namespace suite
