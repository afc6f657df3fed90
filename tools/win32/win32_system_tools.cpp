// The tools' system on Win32: the ANSI file API for trees, dates,
// attributes and folders, and the command interpreter for commands.

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <iostream>
#include <string>
#include <vector>

#include "common/win32/unique_handle.h"
#include "common/win32/win32_file_port.h"
#include "common/win32/win32_file_system.h"
#include "tools/builder/builder_system.h"
#include "tools/win32/win32_system_tools.h"

namespace suite {
namespace {

// The bits SetFileAttributesA takes.
constexpr DWORD SettableAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                     FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NORMAL | FILE_ATTRIBUTE_TEMPORARY |
                                     FILE_ATTRIBUTE_OFFLINE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// 100-nanosecond ticks from 1601-01-01 to 1970-01-01.
constexpr std::int64_t TicksTo1970 = 116444736000000000LL;
constexpr std::int64_t TicksPerSecond = 10000000;

// The high half is widened before the shift; shifted as a 32-bit DWORD it would be lost.
std::uint64_t Ticks(const FILETIME& t) {
    return (static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
}

// Seconds from 1970 to the local wall-clock time of a last-write time,
// rounded down, before any range check.
std::int64_t WallClockValue(const FILETIME& written) {
    FILETIME local;
    if (!FileTimeToLocalFileTime(&written, &local)) local = written;
    // Counting from 1601 keeps the division on a positive number, so a time before 1970 is rounded
    // down too: half a second before 1970 gives 11644473599, and -1 after the subtraction.
    const std::int64_t seconds = static_cast<std::int64_t>(Ticks(local) / TicksPerSecond);
    return seconds - TicksTo1970 / TicksPerSecond;
}

// The system's text for an error code, without its closing line break so that it can end a
// one-line message; a code without a text gives, for example, "error 1234".
std::string ErrorText(DWORD code) {
    char buffer[256];
    // Inserts are ignored because no arguments are passed for the placeholders some system
    // messages hold.
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, buffer,
                             sizeof buffer, nullptr);
    while (n > 0 && (buffer[n - 1] == '\r' || buffer[n - 1] == '\n' || buffer[n - 1] == ' ')) --n;
    if (n == 0) return "error " + std::to_string(code);
    return std::string(buffer, n);
}

// Names go through the ANSI functions as they are, and failures come back as a false, an empty
// string or a message that starts with the path. The two ports at the end do the work that is not
// done by direct calls here.
class Win32System : public BuilderSystem {
public:
    bool ListTree(const std::string& root, std::vector<ToolFile>& files, std::string& error) override {
        files.clear();
        const DWORD a = GetFileAttributesA(root.c_str());
        if (a == INVALID_FILE_ATTRIBUTES || (a & FILE_ATTRIBUTE_DIRECTORY) == 0) {
            error = root + ": not a folder";
            return false;
        }
        // The empty prefix makes the entry names relative to root: root\a\b.txt is listed as
        // "a\b.txt".
        if (!Walk(Folder(root), "", files, error)) return false;
        // Sorted by the bytes of the names, so the result does not depend on the order in which
        // the file system lists a folder.
        std::sort(files.begin(), files.end(), [](const ToolFile& x, const ToolFile& y) { return x.name < y.name; });
        return true;
    }

    bool ReadWhole(const std::string& path, std::vector<unsigned char>& bytes, std::string& error) override {
        bytes.clear();
        // Sharing for reading alone keeps others from writing while the file is open, so the size
        // taken below stays true for the loop.
        UniqueFile file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file) {
            error = path + ": " + ErrorText(GetLastError());
            return false;
        }
        DWORD high = 0;
        const DWORD low = GetFileSize(file.get(), &high);
        // A nonzero high half means 4 GB or more, which the DWORD counters below cannot hold.
        if (high != 0) {
            error = path + ": too large";
            return false;
        }
        try {
            bytes.resize(low);
        } catch (const std::bad_alloc&) {
            error = path + ": out of memory";
            return false;
        }
        DWORD done = 0;
        while (done < low) {
            DWORD got = 0;
            // A read may deliver less than asked for, so the loop goes on from done; a read of 0
            // bytes before the expected end counts as a failure, or the loop would never finish.
            if (!ReadFile(file.get(), bytes.data() + done, low - done, &got, nullptr) || got == 0) {
                error = path + ": " + ErrorText(GetLastError());
                return false;
            }
            done += got;
        }
        return true;
    }

    // Makes the folders an entry needs and returns the entry's full path without creating the
    // file. For root "out" and entry "a\b\c.txt" it makes out, out\a and out\a\b, and path ends as
    // out\a\b\c.txt. On failure path holds the folder that could not be made.
    bool PrepareTarget(const std::string& root, const std::string& entryName, std::string& path,
                       std::string& error) override {
        path = root;
        if (!MakeFolder(path, error)) return false;
        std::size_t start = 0;
        for (std::size_t slash; (slash = entryName.find('\\', start)) != std::string::npos; start = slash + 1) {
            path = Folder(path) + entryName.substr(start, slash - start);
            if (!MakeFolder(path, error)) return false;
        }
        path = Folder(path) + entryName.substr(start);
        return true;
    }

    // The attributes go last because they may make the file read-only, and Windows refuses to open
    // a read-only file for writing.
    void SetDateAndAttributes(const std::string& path, std::int32_t date, std::uint32_t attributes) override {
        files_.SetFileDate(path, date);
        files_.SetFileAttributeBits(path, attributes);
    }

    // Unlike RemoveTree, this leaves the attributes alone, so a read-only file stays and gives
    // false, as does a missing one.
    bool RemoveFile(const std::string& path) override { return DeleteFileA(path.c_str()) != 0; }

    // A console is a character device; error output sent to a disk file or a pipe is not, and gets
    // no progress.
    bool ProgressWanted() override {
        return GetFileType(GetStdHandle(STD_ERROR_HANDLE)) == FILE_TYPE_CHAR;
    }

    FilePort& Files() override { return port_; }

    // Makes a path ready to have a name appended. "c:" stays as it is, because a backslash would
    // turn the drive's current folder into its root; an empty path stays empty, so the name
    // remains relative.
    static std::string Folder(const std::string& path) {
        if (!path.empty() && path.back() != '\\' && path.back() != '/' && path.back() != ':') return path + "\\";
        return path;
    }

    // Makes one level only: the folder around it must exist. A folder that is already there is a
    // success.
    bool MakeFolder(const std::string& path, std::string& error) override {
        const DWORD a = GetFileAttributesA(path.c_str());
        if (a != INVALID_FILE_ATTRIBUTES) {
            if (a & FILE_ATTRIBUTE_DIRECTORY) return true;
            error = path + ": exists and is not a folder";
            return false;
        }
        // Something else may have created the name since the check above, which is accepted as
        // well.
        if (CreateDirectoryA(path.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS) return true;
        error = path + ": " + ErrorText(GetLastError());
        return false;
    }


    // Removes a file or a folder with its contents; a path that does not exist counts as removed.
    bool RemoveTree(const std::string& path) override {
        const DWORD a = GetFileAttributesA(path.c_str());
        if (a == INVALID_FILE_ATTRIBUTES) return true;
        if ((a & FILE_ATTRIBUTE_DIRECTORY) == 0) {
            // DeleteFileA refuses a read-only file, so the attributes are reset first.
            SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            return DeleteFileA(path.c_str()) != 0;
        }
        WIN32_FIND_DATAA found;
        // The names are collected first so that the search handle is closed before anything is
        // deleted; an open search would keep the folder in use and RemoveDirectoryA from finishing
        // its work.
        std::vector<std::string> names;
        {
            UniqueFind find(FindFirstFileA((Folder(path) + "*").c_str(), &found));
            if (find) {
                do {
                    const std::string name = found.cFileName;
                    if (name != "." && name != "..") names.push_back(name);
                } while (FindNextFileA(find.get(), &found));
            }
        }
        // The results of the inner calls can be dropped: whatever stays behind leaves the folder
        // not empty, and then RemoveDirectoryA fails and reports it.
        for (const std::string& name : names) RemoveTree(Folder(path) + name);
        return RemoveDirectoryA(path.c_str()) != 0;
    }

    bool Exists(const std::string& path) override { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

    bool IsFolder(const std::string& path) override {
        const DWORD a = GetFileAttributesA(path.c_str());
        return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) != 0;
    }

    // MoveFileA does not replace an existing target, so the caller has to clear the new name
    // first.
    bool Rename(const std::string& from, const std::string& to, std::string& error) override {
        if (MoveFileA(from.c_str(), to.c_str())) return true;
        error = "cannot rename " + from + " to " + to + ": " + ErrorText(GetLastError());
        return false;
    }

    bool WriteWhole(const std::string& path, const std::vector<unsigned char>& bytes, std::string& error) override {
        // An existing file is emptied on opening, so a failed write leaves a partial file rather
        // than the old contents.
        UniqueFile file(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file) {
            error = path + ": " + ErrorText(GetLastError());
            return false;
        }
        DWORD done = 0;
        // Empty input skips the write and leaves a file of length 0. A write that took fewer bytes
        // than given is a failure too.
        if (!bytes.empty() && (!WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr) ||
                               done != bytes.size())) {
            error = path + ": " + ErrorText(GetLastError());
            return false;
        }
        return true;
    }

    int RunCommand(const std::string& command) override {
        // Flushes the program's own C output streams, so that their text appears before that of
        // the command.
        std::fflush(nullptr);
        return std::system(command.c_str());
    }

    // A Windows path holds no double quote.
    std::string ShellQuoted(const std::string& text) override { return "\"" + text + "\""; }

    // Returns a newly made folder, or an empty string on failure. The caller has to remove it.
    std::string MakeTemporaryFolder() override {
        char base[MAX_PATH];
        const DWORD n = GetTempPathA(sizeof base, base);
        if (n == 0 || n >= sizeof base) return "";
        for (unsigned attempt = 0; attempt < 100; ++attempt) {
            const std::string path = Folder(base) + "setupbuild-" + std::to_string(GetCurrentProcessId()) + "-" +
                                     std::to_string(attempt);
            // Creating is also the test whether the name is free: it fails on an existing folder,
            // so two runs cannot get the same one. The number at the end steps past leftovers of
            // an earlier process with the same id; any other error would repeat, so it ends the
            // search.
            if (CreateDirectoryA(path.c_str(), nullptr)) return path;
            if (GetLastError() != ERROR_ALREADY_EXISTS) return "";
        }
        return "";
    }

    // The same conversion as for listed files, starting from UTC seconds: 0 becomes
    // 116444736000000000 ticks, and in a zone two hours ahead of UTC the result is 7200.
    std::int64_t LocalDateValue(std::int64_t utcSeconds) override {
        const std::uint64_t ticks = static_cast<std::uint64_t>((utcSeconds + TicksTo1970 / TicksPerSecond) * TicksPerSecond);
        FILETIME t;
        t.dwLowDateTime = static_cast<DWORD>(ticks);
        t.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
        return WallClockValue(t);
    }

    // Sets the last-write time in UTC, without the shift to local time that LocalDateValue makes;
    // creation and access times stay. A file that cannot be opened is left as it is, without a
    // message.
    void SetModified(const std::string& path, std::int64_t utcSeconds) override {
        UniqueFile file(CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file) return;
        const std::uint64_t ticks = static_cast<std::uint64_t>((utcSeconds + TicksTo1970 / TicksPerSecond) * TicksPerSecond);
        FILETIME t;
        t.dwLowDateTime = static_cast<DWORD>(ticks);
        t.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
        SetFileTime(file.get(), nullptr, nullptr, &t);
    }

    std::string OwnFolder() override {
        char buffer[MAX_PATH];
        const DWORD n = GetModuleFileNameA(nullptr, buffer, sizeof buffer);
        // A result that fills the buffer is a truncated path, which would name the wrong folder.
        if (n == 0 || n >= sizeof buffer) return "";
        std::string path(buffer, n);
        // Keeps the last separator, so a file name can be appended directly: "C:\tools\a.exe"
        // gives "C:\tools\".
        return path.substr(0, path.find_last_of("\\/") + 1);
    }

    unsigned Cores() override {
        SYSTEM_INFO info;
        GetSystemInfo(&info);
        return info.dwNumberOfProcessors > 0 ? info.dwNumberOfProcessors : 1;
    }

    int NameCodePage() override { return static_cast<int>(GetACP()); }

    std::string AbsolutePath(const std::string& path) override {
        char buffer[MAX_PATH];
        const DWORD n = GetFullPathNameA(path.c_str(), sizeof buffer, buffer, nullptr);
        // GetFullPathNameA works on the text alone, so the attributes are asked for to make a path
        // that does not exist give an empty string.
        if (n == 0 || n >= sizeof buffer || GetFileAttributesA(buffer) == INVALID_FILE_ATTRIBUTES) return "";
        return std::string(buffer, n);
    }

    std::string Environment(const char* name) override {
        char buffer[1024];
        const DWORD n = GetEnvironmentVariableA(name, buffer, sizeof buffer);
        // A variable that is not set, is empty or does not fit the buffer gives an empty string;
        // callers cannot tell these apart.
        return n > 0 && n < sizeof buffer ? std::string(buffer, n) : std::string();
    }

private:
    // Adds the files below folder, which must end in a separator; prefix is the same place
    // relative to the root, without one. Folders get no entry of their own, so an empty one leaves
    // no trace in the list.
    bool Walk(const std::string& folder, const std::string& prefix, std::vector<ToolFile>& files,
              std::string& error) {
        WIN32_FIND_DATAA found;
        UniqueFind find(FindFirstFileA((folder + "*").c_str(), &found));
        if (!find) {
            const DWORD code = GetLastError();
            // The root of an empty drive has no "." entry, so finding nothing there is not an
            // error.
            if (code == ERROR_FILE_NOT_FOUND) return true;
            error = folder + ": " + ErrorText(code);
            return false;
        }
        std::vector<WIN32_FIND_DATAA> entries;
        do {
            const std::string name = found.cFileName;
            if (name != "." && name != "..") entries.push_back(found);
        } while (FindNextFileA(find.get(), &found));
        for (const WIN32_FIND_DATAA& e : entries) {
            const std::string name = e.cFileName;
            const std::string path = folder + name;
            const std::string entry = prefix.empty() ? name : prefix + "\\" + name;
            if (e.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                if (e.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
                    // A junction could lead in circles.
                    std::cerr << "packtool: " << path << ": link to a folder, left out\n";
                    continue;
                }
                if (!Walk(path + "\\", entry, files, error)) return false;
                continue;
            }
            ToolFile f;
            f.name = entry;
            f.path = path;
            f.size = (static_cast<std::uint64_t>(e.nFileSizeHigh) << 32) | e.nFileSizeLow;
            // The date is local wall-clock time, while modified below is the same instant in UTC;
            // the two differ by the zone's offset.
            f.date = WallClockValue(e.ftLastWriteTime);
            f.modified = static_cast<std::int64_t>(Ticks(e.ftLastWriteTime) / TicksPerSecond) - TicksTo1970 / TicksPerSecond;
            f.attributes = e.dwFileAttributes & SettableAttributes;
            files.push_back(f);
        }
        return true;
    }

    // Files() hands out a reference to this member, so it must not be used after the system is
    // destroyed.
    Win32FilePort port_;
    Win32FileSystemPort files_;
};

}  // namespace

std::unique_ptr<BuilderSystem> MakeWin32ToolSystem() { return std::make_unique<Win32System>(); }

}  // namespace suite
