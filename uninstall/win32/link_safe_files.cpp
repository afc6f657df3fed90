#include "uninstall/win32/link_safe_files.h"

#include <cstddef>
#include <cstring>

#include "common/log_digest.h"
#include "common/path_names.h"

namespace suite {
namespace {

// Deeper than any path the system can name: a loop of some kind.
constexpr int MaxDepth = 128;

// SetFileInformationByHandle, GetFileInformationByHandleEx and the two
// classes used here, from Windows Vista on; looked up at run time, as the
// programs also start on older systems, where deleting by path after the
// checks is the fallback.
constexpr int BasicInformationClass = 0;
constexpr int RenameInformationClass = 3;
constexpr int DispositionInformationClass = 4;
struct BasicInformation {
    LARGE_INTEGER creationTime;
    LARGE_INTEGER lastAccessTime;
    LARGE_INTEGER lastWriteTime;
    LARGE_INTEGER changeTime;
    DWORD fileAttributes;
};
struct DispositionInformation {
    BOOLEAN deleteFile;
};
// FILE_RENAME_INFO, whose first member (a BOOLEAN, or flags) is padded to
// the handle's alignment; the new name follows it.
struct RenameInformation {
    DWORD replaceIfExists;
    HANDLE rootDirectory;
    DWORD fileNameLength;   // in bytes
    WCHAR fileName[1];
};
using SetInformationFn = BOOL(WINAPI*)(HANDLE, int, LPVOID, DWORD);

SetInformationFn SetInformation() {
    static const auto function = reinterpret_cast<SetInformationFn>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleA("kernel32.dll"), "SetFileInformationByHandle")));
    return function;
}

std::wstring Wide(const std::string& text) {
    if (text.empty()) return std::wstring();
    const int length = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), &wide[0], length);
    return wide;
}

std::string Narrow(const std::wstring& text) {
    if (text.empty()) return std::string();
    const int length =
        WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), &narrow[0], length, nullptr,
                        nullptr);
    return narrow;
}

bool IsMissingError(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

// Opens the path itself, a link as the link, sharing reading and writing
// but not deletion with others.
UniqueFile OpenItself(const std::string& path, DWORD access, DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE) {
    return UniqueFile(CreateFileW(LongWidePath(path).c_str(), access, share, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
}

using GetInformationFn = BOOL(WINAPI*)(HANDLE, int, LPVOID, DWORD);

GetInformationFn GetInformation() {
    static const auto function = reinterpret_cast<GetInformationFn>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleA("kernel32.dll"), "GetFileInformationByHandleEx")));
    return function;
}

// The basic information alone where the system has the call for it:
// GetFileInformationByHandle also asks for the volume's serial number, which
// Wine fetches from its mount manager, some milliseconds per item.
DWORD AttributesOf(HANDLE handle) {
    if (const GetInformationFn get = GetInformation()) {
        BasicInformation basic = {};
        if (!get(handle, BasicInformationClass, &basic, sizeof basic)) return INVALID_FILE_ATTRIBUTES;
        return basic.fileAttributes;
    }
    BY_HANDLE_FILE_INFORMATION info = {};
    if (!GetFileInformationByHandle(handle, &info)) return INVALID_FILE_ATTRIBUTES;
    return info.dwFileAttributes;
}

bool IsLinkAttribute(DWORD attributes) {
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

bool SetHandleAttributes(HANDLE handle, DWORD attributes) {
    const SetInformationFn set = SetInformation();
    if (set == nullptr) return false;
    BasicInformation info = {};
    info.fileAttributes = attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes;
    return set(handle, BasicInformationClass, &info, sizeof info) != 0;
}

// Marks an opened item for deletion when its handle closes; false when the
// system refuses (read-only, a folder not empty, in use).
bool DeleteOnClose(HANDLE handle) {
    const SetInformationFn set = SetInformation();
    if (set == nullptr) return false;
    DispositionInformation info = {TRUE};
    return set(handle, DispositionInformationClass, &info, sizeof info) != 0;
}

using FinalPathFn = DWORD(WINAPI*)(HANDLE, LPWSTR, DWORD, DWORD);

// The path the system reached an opened item by, every link resolved, in
// lower case; "" where the system cannot tell (before Windows Vista).
std::wstring FinalPathOf(HANDLE handle) {
    static const auto finalPath = reinterpret_cast<FinalPathFn>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleA("kernel32.dll"), "GetFinalPathNameByHandleW")));
    if (finalPath == nullptr || handle == INVALID_HANDLE_VALUE) return std::wstring();
    std::wstring buffer(MAX_PATH * 4, L'\0');
    const DWORD length = finalPath(handle, &buffer[0], static_cast<DWORD>(buffer.size()), 0);
    if (length == 0 || length >= buffer.size()) return std::wstring();
    buffer.resize(length);
    CharLowerBuffW(&buffer[0], length);
    return buffer;
}

// True when the opened item lies directly in the folder whose final path is
// given: an item reached through a folder that was swapped for a link lies
// somewhere else. Where either path is unknown, the held folders alone stand.
bool LiesDirectlyIn(HANDLE item, const std::wstring& folderFinal) {
    if (folderFinal.empty()) return true;
    const std::wstring itemFinal = FinalPathOf(item);
    if (itemFinal.empty()) return true;
    const std::size_t n = folderFinal.size();
    return itemFinal.size() > n + 1 && itemFinal.compare(0, n, folderFinal) == 0 && itemFinal[n] == L'\\' &&
           itemFinal.find(L'\\', n + 1) == std::wstring::npos;
}

// A link as the system reports it by its name, without opening it: Wine
// opens a Linux symbolic link as its target whatever the flags say, so a
// handle alone cannot tell.
bool NameIsLink(const std::string& path) {
    return IsLinkAttribute(GetFileAttributesW(LongWidePath(path).c_str()));
}

// Removes what the path names now: a link by its name (which removes the
// link, never its target), a file or an empty folder by a handle that is
// checked to be no link.
bool RemoveItem(const std::string& path, bool isFolder, bool isLink, const std::wstring& inFolder) {
    const std::wstring wide = LongWidePath(path);
    if (isLink || NameIsLink(path)) {
        return (isFolder ? RemoveDirectoryW(wide.c_str()) : DeleteFileW(wide.c_str())) != 0;
    }
    if (SetInformation() == nullptr) {
        // Older systems: by name, the folders above held by the caller.
        return (isFolder ? RemoveDirectoryW(wide.c_str()) : DeleteFileW(wide.c_str())) != 0;
    }
    UniqueFile item = OpenItself(path, DELETE | FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
    if (!item || IsLinkAttribute(AttributesOf(item.get())) || NameIsLink(path)) return false;
    if (!LiesDirectlyIn(item.get(), inFolder)) return false;
    return DeleteOnClose(item.get());
}

// Renames an opened item to a new full path, which must not exist.
bool RenameOpened(HANDLE item, const std::wstring& newPath) {
    const SetInformationFn set = SetInformation();
    if (set == nullptr) return false;
    const std::size_t nameBytes = newPath.size() * sizeof(WCHAR);
    std::vector<unsigned char> buffer(offsetof(RenameInformation, fileName) + nameBytes + sizeof(WCHAR), 0);
    auto* info = reinterpret_cast<RenameInformation*>(buffer.data());
    info->fileNameLength = static_cast<DWORD>(nameBytes);
    std::memcpy(info->fileName, newPath.c_str(), nameBytes);
    return set(item, RenameInformationClass, info, static_cast<DWORD>(buffer.size())) != 0;
}

void DeleteContents(const std::string& folder, const std::wstring& folderFinal, const std::set<std::string>& keep,
                    int depth);

// One entry of a folder being emptied: the folder above it is held.
void DeleteEntry(const std::string& path, bool listedAsLink, bool listedAsFolder, const std::wstring& inFolder,
                 const std::set<std::string>& keep, int depth) {
    if (keep.count(ComparableLogPath(path)) != 0) return;
    UniqueFile item = OpenItself(path, FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES);
    const DWORD attributes = item ? AttributesOf(item.get()) : INVALID_FILE_ATTRIBUTES;
    const bool isFolder = attributes != INVALID_FILE_ATTRIBUTES ? (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0
                                                                : listedAsFolder;
    if (listedAsLink || IsLinkAttribute(attributes) || NameIsLink(path)) {
        item.reset();
        RemoveItem(path, isFolder, true, inFolder);
        return;
    }
    if (!item || !LiesDirectlyIn(item.get(), inFolder)) return;
    if (isFolder) {
        // Held while its contents go: on Windows it cannot become a link meanwhile.
        DeleteContents(path, FinalPathOf(item.get()), keep, depth + 1);
    }
    SetHandleAttributes(item.get(), FILE_ATTRIBUTE_NORMAL);
    item.reset();
    RemoveItem(path, isFolder, false, inFolder);
}

template <typename Visit>
void ListFolder(const std::string& folder, Visit visit) {
    WIN32_FIND_DATAW found;
    UniqueFind find(FindFirstFileW((LongWidePath(folder) + L"\\*").c_str(), &found));
    if (!find) return;
    std::vector<WIN32_FIND_DATAW> entries;
    do {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L"..") entries.push_back(found);
    } while (FindNextFileW(find.get(), &found));
    find.reset();
    for (const WIN32_FIND_DATAW& entry : entries) {
        visit(folder + "\\" + Narrow(entry.cFileName), (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0,
              (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0);
    }
}

void DeleteContents(const std::string& folder, const std::wstring& folderFinal, const std::set<std::string>& keep,
                    int depth) {
    if (depth > MaxDepth) return;
    bool swapped = false;
    ListFolder(folder, [&](const std::string& path, bool isLink, bool isFolder) {
        // The held folder cannot be renamed on Windows; Wine does not keep
        // others from it. A folder that became a link meanwhile names
        // something else now: nothing more is deleted through it.
        if (swapped || (swapped = NameIsLink(folder))) return;
        DeleteEntry(path, isLink, isFolder, folderFinal, keep, depth);
    });
}

void RemoveEmptyBelow(const std::string& folder, int depth) {
    if (depth > MaxDepth) return;
    ListFolder(folder, [&](const std::string& path, bool isLink, bool isFolder) {
        if (isLink || !isFolder) return;
        UniqueFile held = OpenItself(path, FILE_READ_ATTRIBUTES);
        if (!held || IsLinkAttribute(AttributesOf(held.get())) || NameIsLink(path)) return;
        RemoveEmptyBelow(path, depth + 1);
        held.reset();
        RemoveItem(path, true, false, std::wstring());  // refused while anything is in it
    });
}

void CollectLogs(const std::string& folder, std::vector<std::string>& logs, bool wholeTree, int depth) {
    if (depth > MaxDepth) return;
    ListFolder(folder, [&](const std::string& path, bool isLink, bool isFolder) {
        if (isLink) return;
        if (isFolder) {
            if (!wholeTree) return;
            UniqueFile held = OpenItself(path, FILE_READ_ATTRIBUTES);
            if (held && !IsLinkAttribute(AttributesOf(held.get())) && !NameIsLink(path)) {
                CollectLogs(path, logs, true, depth + 1);
            }
        } else if (IsUninstallLogName(FilePart(path))) {
            logs.push_back(path);
        }
    });
}

}  // namespace

std::wstring LongWidePath(const std::string& path) {
    if (path.compare(0, 2, "\\\\") == 0) return L"\\\\?\\UNC\\" + Wide(path.substr(2));
    return L"\\\\?\\" + Wide(path);
}

void HeldFolders::Release() {
    folders_.clear();
    heldParent_.clear();
    parentFinal_.clear();
}

bool IsLinkByName(const std::string& path) { return NameIsLink(path); }

HeldFolders::Outcome HeldFolders::Hold(const std::string& path) {
    const std::size_t lastSlash = path.rfind('\\');
    const std::string parent = lastSlash == std::string::npos ? std::string() : path.substr(0, lastSlash);
    if (!heldParent_.empty() && parent == heldParent_) return Outcome::Held;
    heldParent_.clear();
    parentFinal_.clear();
    // The root (drive or share) is not opened: it cannot be a link.
    std::size_t at = path.compare(0, 2, "\\\\") == 0 ? path.find('\\', path.find('\\', 2) + 1) : path.find('\\');
    // folders_ holds at least depth folders: those on the way so far.
    std::size_t depth = 0;
    for (;; ++depth) {
        const std::size_t next = at == std::string::npos ? at : path.find('\\', at + 1);
        if (next == std::string::npos) {  // the last component is the caller's
            folders_.erase(folders_.begin() + static_cast<std::ptrdiff_t>(depth), folders_.end());
            if (at == std::string::npos) return Outcome::Held;
            heldParent_ = parent;
            if (!folders_.empty()) parentFinal_ = folders_.back().final;
            return Outcome::Held;
        }
        const std::string folder = path.substr(0, next);
        at = next;
        if (depth < folders_.size() && folders_[depth].path == folder) continue;
        folders_.erase(folders_.begin() + static_cast<std::ptrdiff_t>(depth), folders_.end());
        Held held{folder, OpenItself(folder, FILE_READ_ATTRIBUTES), std::wstring(), false};
        if (!held.handle) {
            const DWORD error = GetLastError();
            Release();
            return IsMissingError(error) ? Outcome::Missing : Outcome::Link;
        }
        held.isLink = IsLinkAttribute(AttributesOf(held.handle.get())) || NameIsLink(folder);
        if (held.isLink && systemLinks_->count(ComparableLogPath(folder)) == 0) {
            Release();
            return Outcome::Link;
        }
        held.final = FinalPathOf(held.handle.get());
        // Where a system's link is on either side, the folder lies where the
        // link leads.
        if (!held.isLink && !folders_.empty() && !folders_.back().isLink &&
            !LiesDirectlyIn(held.handle.get(), folders_.back().final)) {
            Release();
            return Outcome::Link;
        }
        folders_.push_back(std::move(held));
    }
}

DeleteAttempt LinkSafeFiles::RemoveFile(const std::string& path) {
    HeldFolders& parents = held_;
    const HeldFolders::Outcome outcome = parents.Hold(path);
    if (outcome == HeldFolders::Outcome::Link) return DeleteAttempt::Refused;
    if (outcome == HeldFolders::Outcome::Missing) return DeleteAttempt::Failed;
    if (NameIsLink(path) || SetInformation() == nullptr) {
        return RemoveItem(path, false, true, std::wstring()) ? DeleteAttempt::Deleted : DeleteAttempt::Failed;
    }
    UniqueFile item = OpenItself(path, DELETE | FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
    if (!item) return DeleteAttempt::Failed;
    const DWORD attributes = AttributesOf(item.get());
    // A folder named as a file is not deleted; the retries run out on it.
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return DeleteAttempt::Failed;
    }
    if (!LiesDirectlyIn(item.get(), parents.ParentFinalPath())) return DeleteAttempt::Refused;
    return DeleteOnClose(item.get()) ? DeleteAttempt::Deleted : DeleteAttempt::Failed;
}

bool LinkSafeFiles::MoveAside(const std::string& path, const std::string& newPath) {
    HeldFolders& parents = held_;
    if (parents.Hold(path) != HeldFolders::Outcome::Held || NameIsLink(path)) return false;
    if (SetInformation() == nullptr) {
        // Older systems: by name, the folders above held.
        return MoveFileExW(LongWidePath(path).c_str(), LongWidePath(newPath).c_str(), 0) != 0;
    }
    UniqueFile item = OpenItself(path, DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
    if (!item) return false;
    const DWORD attributes = AttributesOf(item.get());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ||
        IsLinkAttribute(attributes) || !LiesDirectlyIn(item.get(), parents.ParentFinalPath()) ||
        !RenameOpened(item.get(), LongWidePath(newPath))) {
        return false;
    }
    SetHandleAttributes(item.get(), FILE_ATTRIBUTE_NORMAL);
    return true;
}

PathState StateOfPath(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (GetFileAttributesExW(LongWidePath(path).c_str(), GetFileExInfoStandard, &data)) return PathState::Present;
    return IsMissingError(GetLastError()) ? PathState::Missing : PathState::Unknown;
}

bool LinkSafeFiles::SetAttributes(const std::string& path, DWORD attributes) {
    if (held_.Hold(path) != HeldFolders::Outcome::Held) return false;
    UniqueFile item = OpenItself(path, FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES);
    if (!item || IsLinkAttribute(AttributesOf(item.get())) || NameIsLink(path)) return false;
    if (SetHandleAttributes(item.get(), attributes)) return true;
    item.reset();
    return SetFileAttributesW(LongWidePath(path).c_str(), attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes) != 0;
}

void LinkSafeFiles::RemoveEmptyFolder(const std::string& folder) {
    HeldFolders& held = held_;
    if (held.Hold(folder) != HeldFolders::Outcome::Held) return;
    UniqueFile item = OpenItself(folder, FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES);
    if (!item) return;
    const bool isLink = IsLinkAttribute(AttributesOf(item.get())) || NameIsLink(folder);
    if (!isLink) SetHandleAttributes(item.get(), FILE_ATTRIBUTE_NORMAL);
    item.reset();
    RemoveItem(folder, true, isLink, held.ParentFinalPath());
}

void LinkSafeFiles::RemoveEmptyFolders(const std::string& folder) {
    HeldFolders& held = held_;
    if (held.Hold(folder) != HeldFolders::Outcome::Held) return;
    {
        UniqueFile top = OpenItself(folder, FILE_READ_ATTRIBUTES);
        if (!top || IsLinkAttribute(AttributesOf(top.get())) || NameIsLink(folder)) return;
        RemoveEmptyBelow(folder, 0);
    }
    RemoveItem(folder, true, false, held.ParentFinalPath());
}

void LinkSafeFiles::DeleteTree(const std::string& folder, const std::set<std::string>& keep) {
    HeldFolders& held = held_;
    if (held.Hold(folder) != HeldFolders::Outcome::Held) return;
    DeleteEntry(folder, false, true, held.ParentFinalPath(), keep, 0);
}

std::vector<std::string> LinkSafeFiles::FindUninstallLogs(const std::string& folder, bool wholeTree) {
    std::vector<std::string> logs;
    if (held_.Hold(folder) != HeldFolders::Outcome::Held) return logs;
    UniqueFile top = OpenItself(folder, FILE_READ_ATTRIBUTES);
    if (top && !IsLinkAttribute(AttributesOf(top.get())) && !NameIsLink(folder)) CollectLogs(folder, logs, wholeTree, 0);
    return logs;
}

}  // namespace suite
