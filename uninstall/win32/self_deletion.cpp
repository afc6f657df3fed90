#include "uninstall/win32/self_deletion.h"

#include <memory>

#include "common/directories.h"
#include "common/path_names.h"
#include "common/win32/file_io.h"
#include "common/win32/shell_open.h"
#include "common/win32/win32_file_system.h"
#include "uninstall/self_delete.h"

namespace suite {
namespace {

// How long the removal run holds its folder for an interpreter that has not
// yet made it its current folder.
constexpr DWORD InterpreterTakeOverMs = 10000;

void WaitUntilGone(const std::string& path, DWORD timeoutMs) {
    constexpr DWORD StepMs = 10;
    for (DWORD waited = 0; waited < timeoutMs && GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
         waited += StepMs) {
        Sleep(StepMs);
    }
}

// Writes a new file (never over an existing one), then opens it again for
// reading only, sharing nothing but reading, and checks through that handle
// that it holds exactly the bytes written: whatever changed it in between is
// found, and nothing can change it while the handle is held.
UniqueFile WriteHeldCopy(const std::string& path, const std::string& bytes) {
    {
        UniqueFile file(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                                    nullptr));
        if (!file) return UniqueFile();
        DWORD written = 0;
        if (!WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
            written != bytes.size() || !FlushFileBuffers(file.get())) {
            return UniqueFile();
        }
    }
    UniqueFile held(
        CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!held) return UniqueFile();
    std::string content;
    if (!ReadHeldFile(held.get(), content) || content != bytes) return UniqueFile();
    return held;
}

}  // namespace

bool ReadHeldFile(HANDLE file, std::string& bytes) {
    bytes.clear();
    if (SetFilePointer(file, 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER) return false;
    char chunk[65536];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file, chunk, sizeof chunk, &got, nullptr)) return false;
        if (got == 0) return true;
        bytes.append(chunk, got);
    }
}

void SelfDeletionCopies::Discard() {
    held_.clear();
    for (const std::string& file : files_) DeleteFileA(file.c_str());
    if (!tempFolder_.empty()) RemoveDirectoryA(tempFolder_.c_str());
    files_.clear();
    tempFolder_.clear();
}

SelfDeletionCopies PrepareSelfDeletion(SystemPort& system, const std::string& ownPath,
                                       const std::string& ownFileName, const std::string& logName,
                                       const std::string& logBytes) {
    SelfDeletionCopies copies;
    std::string program;
    if (!ReadWholeFile(ownPath, program)) return copies;
    Win32FileSystemPort fileSystem;
    copies.tempFolder_ = CreateTempDirectory(system, fileSystem);
    if (copies.tempFolder_.empty()) return SelfDeletionCopies();
    // Nothing is to be left behind by a run that changes nothing.
    ScopeExit discardOnFailure([&copies] { copies.Discard(); });
    const std::string& folder = copies.tempFolder_;
    // A batch that could not be started is not written.
    const std::string systemFolder = ResolveDirectory(system, DirSystem);
    if (InterpreterParameters(folder, systemFolder).empty()) return SelfDeletionCopies();
    const std::pair<std::string, std::string> files[] = {
        {folder + logName, logBytes},
        {folder + ownFileName, program},
        {SelfDeleteBatchPath(folder), SelfDeleteBatchText(folder, ownFileName, logName, systemFolder)},
    };
    for (const auto& [path, bytes] : files) {
        copies.files_.push_back(path);
        UniqueFile held = WriteHeldCopy(path, bytes);
        if (!held) return SelfDeletionCopies();
        copies.held_.push_back(std::move(held));
    }
    discardOnFailure.release();
    return copies;
}

UniqueFile HoldSelfDeleteBatch(const std::string& tempFolder) {
    return UniqueFile(CreateFileA(SelfDeleteBatchPath(tempFolder).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

void StartSelfDeletion(SystemPort& system, UniqueFile& heldBatch, const std::string& ownFileName,
                       const std::string& logName) {
    const std::string current = ResolveDirectory(system, DirCurrent);
    // Only a temporary folder this program made, with its batch, is disposed of.
    if (current.empty() || !heldBatch || !IsMadeTempFolderName(TempFolderName(current))) return;
    const std::string systemFolder = ResolveDirectory(system, DirSystem);
    const std::string parameters = InterpreterParameters(current, systemFolder);
    std::string content;
    const bool intact = ReadHeldFile(heldBatch.get(), content) &&
                        content == SelfDeleteBatchText(current, ownFileName, logName, systemFolder);
    Win32FileSystemPort files;
    // Nobody renames or replaces the folder before the interpreter has made
    // it its own current folder, which it does before it deletes the log's copy.
    std::unique_ptr<HeldFolder> heldFolder = files.HoldFolder(current);
    // The folder stops being this process's current folder, which would keep
    // it from being removed; so is the interpreter's at its start (and so its
    // console's, which lives as long as the interpreter).
    const std::string parent = ParentFolder(current);
    SetCurrentDirectoryA(parent.c_str());
    if (intact && !parameters.empty() && heldFolder) {
        ShellOpenOptions options;
        options.parameters = parameters;
        options.folder = parent;
        options.hidden = true;
        // The system's own interpreter by its full path: neither COMSPEC, which
        // any program of the user may set, nor a search.
        if (ShellOpen(systemFolder + "cmd.exe", options).started) {
            WaitUntilGone(current + logName, InterpreterTakeOverMs);
            return;
        }
    }
    heldBatch.reset();
    heldFolder.reset();
    RemoveCopiesNowOrAtRestart(files, current, ownFileName, logName);
}

}  // namespace suite
