#pragma once
// An in-memory disk with the Win32 calls' behaviour where the installer
// depends on it: case-insensitive paths, listings by pattern with "." and
// "..", read-only marks that stop deletion and overwriting, folders that must
// be empty to go, links to folders, and files that refuse deletion a number
// of times. Relative paths name files in the current folder. It is also the
// file port the pack reader, the pack writer and the log writer go through
// (with short reads, files that cannot be opened or created, and a count of
// the files open), and the system port's temporary files and folders.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/clock_port.h"
#include "common/file_port.h"
#include "common/file_system_port.h"
#include "tests/unit/fake_system.h"

namespace suite::test {

constexpr std::uint32_t ReadOnlyBit = 0x01;
constexpr std::uint32_t HiddenBit = 0x02;
constexpr std::uint32_t ArchiveBit = 0x20;

class FakeFileSystem : public FileSystemPort, public FilePort {
public:
    FakeFileSystem();

    // ---- Set-up and inspection ----
    void AddFolder(const std::string& path);   // with its missing parents
    void AddFile(const std::string& path, const std::string& bytes, std::int32_t date = 0,
                 std::uint32_t attributes = ArchiveBit);   // with its missing parent folders
    // A link at path to the folder target.
    void AddFolderLink(const std::string& path, const std::string& target);
    // An existing file shown with the reparse-point mark, as a symbolic link
    // to a file is; what is written to it lands in it as in a plain file.
    void MarkAsFileLink(const std::string& path) { fileLinks_.push_back(Key(path)); }
    bool Exists(const std::string& path) const;
    bool IsFile(const std::string& path) const;
    bool IsFolderAt(const std::string& path) const;
    std::string Bytes(const std::string& path) const;
    std::int32_t Date(const std::string& path) const;
    std::uint32_t Attributes(const std::string& path) const;
    // Every path on the disk, as spelt when made, sorted ignoring case.
    std::vector<std::string> AllPaths() const;
    // Deletion of path fails this many more times.
    void RefuseDeletion(const std::string& path, int times) { refusals_[Key(path)] = times; }
    int DeleteAttempts(const std::string& path) const;
    void MakeUncreatable(const std::string& path) { uncreatable_.push_back(Key(path)); }
    // An existing file that cannot be opened for reading, as one held open
    // without read sharing.
    void MakeUnreadable(const std::string& path) { unreadable_.push_back(Key(path)); }
    // Reads through the file port deliver at most this many bytes each, as
    // short platform reads do, also for files already open; 0: all they can.
    std::size_t readPiece = 0;
    // Files open through the file port, and ReadAt calls on them.
    int openFiles = 0;
    int readBacks = 0;
    // Bytes the disk still takes; below 0 it never fills. A write past it
    // is cut short, and a copy past it leaves the part that fitted, as a
    // full disk does (the copy still reports success, the worst case).
    std::int64_t spaceLeft = -1;
    // The drive that spaceLeft is the room of, in lower case; others never fill.
    std::string limitedDrive = "c:";
    // The folders given the installation folder's rights, and whether the
    // system refuses to take them.
    std::vector<std::string> foldersWithRights;
    bool refuseRights = false;
    bool GiveInstallFolderRights(const std::string& folder) override {
        if (refuseRights) return false;
        foldersWithRights.push_back(folder);
        othersMayWrite.erase(Key(folder));
        return true;
    }
    // Folders made with the installation folder's rights from the start.
    std::vector<std::string> installFolders;
    bool MakeInstallFolder(const std::string& path) override {
        if (!MakeFolder(path)) return false;
        installFolders.push_back(path);
        return true;
    }
    // Folders whose rights let others write, by key (see OthersMayWrite).
    std::set<std::string> othersMayWrite;
    void LetOthersWrite(const std::string& folder) { othersMayWrite.insert(Key(folder)); }
    bool OthersMayWrite(const std::string& folder) override { return othersMayWrite.count(Key(folder)) != 0; }
    // Created files whose Flush fails, as when the disk drops what was cached.
    bool flushFails = false;
    // The removals asked for the next restart, in order, when the system
    // takes them (as an elevated program's are); otherwise refused.
    bool takesRestartRemovals = false;
    std::vector<std::string> restartRemovals;
    bool ScheduleRemovalAtRestart(const std::string& path) override {
        if (!takesRestartRemovals) return false;
        restartRemovals.push_back(path);
        return true;
    }

    std::string currentFolder = "C:\\Setup";

    // ---- FileSystemPort ----
    bool ListFolder(const std::string& pattern, std::vector<FolderEntry>& entries) override;
    PathInfo Examine(const std::string& path) override;
    bool SetFileAttributeBits(const std::string& path, std::uint32_t bits) override;
    std::uint32_t FileAttributeBits(const std::string& path) override { return Attributes(path); }
    bool RemoveFile(const std::string& path) override;
    bool MakeFolder(const std::string& path) override;
    bool RemoveFolder(const std::string& path) override;
    bool IsLink(const std::string& path) override;
    bool CopyFileOver(const std::string& from, const std::string& to) override;
    std::int32_t GetFileDate(const std::string& path) override;
    void SetFileDate(const std::string& path, std::int32_t date) override;
    // "\\?\" and the disk's own name for what stands there, in lower case
    // with links (a drive letter made a link to another, too) resolved; the
    // files it opens report the same.
    std::string FinalPath(const std::string& path) override { return std::as_const(*this).FinalPath(path); }
    std::string FinalPath(const std::string& path) const;

    // ---- FilePort ----
    std::unique_ptr<PortFile> OpenForReading(const std::string& path) override;
    std::unique_ptr<PortFile> CreateForWriting(const std::string& path) override;
    // Reads give back what was written through it, whatever a test then
    // does to the file on the disk, as the system's sharing rules ensure.
    std::unique_ptr<PortFile> CreateHeld(const std::string& path) override;
    std::unique_ptr<PortFile> OpenForAppending(const std::string& path) override;
    bool Remove(const std::string& path) override { return RemoveFile(path); }
    // Private folders, as an elevated Setup makes them (see MakePrivateFolder).
    std::vector<std::string> privateFolders;
    bool MakePrivateFolder(const std::string& path) override {
        if (!MakeFolder(path)) return false;
        privateFolders.push_back(path);
        return true;
    }

private:
    enum class Kind { File, Folder, FolderLink };
    struct Node {
        std::string path;   // as spelt when made
        Kind kind = Kind::File;
        std::string bytes;
        std::int32_t date = 0;
        std::uint32_t attributes = 0;
        std::string target;   // of a link, as a key
    };

    std::string Absolute(const std::string& path) const;
    std::string Key(const std::string& path) const;
    static std::string ParentKey(const std::string& key);
    Node* Find(const std::string& path);
    const Node* Find(const std::string& path) const;
    bool HasChildren(const std::string& key) const;
    // The key whose children a listing of folderKey shows: a link's target.
    std::string ListedKey(const std::string& folderKey) const;

    std::map<std::string, Node> nodes_;   // by lower-case absolute path
    std::map<std::string, int> refusals_;
    std::map<std::string, int> deleteAttempts_;
    std::vector<std::string> uncreatable_;
    std::vector<std::string> unreadable_;
    std::vector<std::string> fileLinks_;
    std::int64_t unlimited_ = -1;
    std::int64_t& SpaceFor(const std::string& key) { return key.rfind(limitedDrive, 0) == 0 ? spaceLeft : unlimited_; }
};

// The system port over the fake disk: temporary files and folders made on it.
class FakeDiskSystem : public FakeSystem {
public:
    explicit FakeDiskSystem(FakeFileSystem& disk) : disk_(disk) { tempPath = "C:\\TEMP\\"; }
    std::string CreateUniqueTempFile(const std::string& folder, const std::string& prefix) override;

private:
    FakeFileSystem& disk_;
};

class FakeClock : public ClockPort {
public:
    std::uint32_t Milliseconds() override { return now; }
    void Pause(std::uint32_t milliseconds) override {
        now += milliseconds;
        pauses.push_back(milliseconds);
    }
    std::uint32_t now = 100000;
    std::vector<std::uint32_t> pauses;
};

}  // namespace suite::test
