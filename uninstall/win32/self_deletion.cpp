#include "self_deletion.h"

#include <windows.h>
#include <shellapi.h>

#include "directories.h"
#include "self_delete.h"
#include "unique_handle.h"

namespace suite {
namespace {

bool WriteNewFile(const std::string& path, const std::string& text) {
    UniqueFile file(
        CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    DWORD written = 0;
    return WriteFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr) != 0 &&
           written == text.size();
}

void CopyWithoutMarks(const std::string& from, const std::string& to) {
    // A copy keeps the source's attributes; a read-only copy would keep the
    // batch from deleting it.
    if (CopyFileA(from.c_str(), to.c_str(), FALSE)) SetFileAttributesA(to.c_str(), FILE_ATTRIBUTE_NORMAL);
}

std::string Interpreter() {
    char buffer[MAX_PATH + 1] = {};
    const DWORD length = GetEnvironmentVariableA("COMSPEC", buffer, sizeof buffer);
    if (length == 0 || length >= sizeof buffer) return std::string();
    return std::string(buffer, length);
}

}  // namespace

std::string PrepareSelfDeletion(SystemPort& system, const std::string& ownPath, const std::string& ownFileName,
                                const std::string& logName) {
    const std::string tempFolder = CreateTempDirectory(system);
    if (tempFolder.empty()) return std::string();
    CopyWithoutMarks(logName, tempFolder + logName);
    CopyWithoutMarks(ownPath, tempFolder + ownFileName);
    const std::string batch = SelfDeleteBatchPath(tempFolder);
    if (!WriteNewFile(batch, SelfDeleteBatchText(tempFolder, ownFileName, logName))) {
        // Nothing is to be left behind by a run that changes nothing.
        DeleteFileA(batch.c_str());
        DeleteFileA((tempFolder + logName).c_str());
        DeleteFileA((tempFolder + ownFileName).c_str());
        RemoveDirectoryA(tempFolder.c_str());
        return std::string();
    }
    return tempFolder;
}

void StartSelfDeletion(SystemPort& system) {
    const std::string current = ResolveDirectory(system, DirCurrent);
    if (current.empty()) return;
    const std::string batch = SelfDeleteBatchPath(current);
    const std::string folder = BatchFolder(batch);
    // The temporary folder stops being this process's current folder, which
    // would keep the batch from removing it while this process ends.
    SetCurrentDirectoryA(folder.c_str());
    const std::string interpreter = Interpreter();
    const std::string parameters = InterpreterParameters(batch);

    SHELLEXECUTEINFOA info = {};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_FLAG_NO_UI;
    info.lpVerb = "open";
    info.lpDirectory = folder.c_str();
    info.nShow = SW_HIDE;
    if (!interpreter.empty()) {
        // The batch is named by its bare file name in its own folder, so no
        // character of the temporary folder's path reaches a command line.
        info.lpFile = interpreter.c_str();
        info.lpParameters = parameters.c_str();
    } else {
        info.lpFile = batch.c_str();
    }
    ShellExecuteExA(&info);
}

}  // namespace suite
