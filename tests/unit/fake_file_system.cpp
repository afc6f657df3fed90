/*
 * Keeps a whole disk in memory as one map of nodes, each a file, a folder or a folder link, and
 * answers the file port's calls from it. Paths are turned into map keys by Key, so spelling, the
 * current folder and links on the way do not matter to a lookup. Writers hold references to a
 * node's bytes and to the remaining space, so what they write shows on the disk at once. Tests
 * fill the disk with the Add methods, which skip the checks of the port's calls, and set limits
 * and refusals to make those calls fail.
 */
#include "tests/unit/fake_file_system.h"

#include <algorithm>
#include <cstring>

namespace suite::test {
namespace {

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string LowerText(std::string text) {
    for (char& c : text) c = Lower(c);
    return text;
}

// Both texts are walked together, ignoring the case of A to Z. A star first tries to stand for
// nothing, then swallows one character and tries again: for "a*c" and "abc" it fails on "bc",
// takes the "b" and matches.
bool GlobMatch(const char* pattern, const char* name) {
    if (*pattern == '\0') return *name == '\0';
    if (*pattern == '*') return GlobMatch(pattern + 1, name) || (*name != '\0' && GlobMatch(pattern, name + 1));
    // The star is handled before this test, so "a*" still matches "a" although the name has ended.
    if (*name == '\0') return false;
    if (*pattern == '?' || Lower(*pattern) == Lower(*name)) return GlobMatch(pattern + 1, name + 1);
    return false;
}

// As the system matches: a trailing ".*" also matches a name without a dot,
// so "*.*" lists everything.
bool WildcardMatch(const std::string& pattern, const std::string& name) {
    if (GlobMatch(pattern.c_str(), name.c_str())) return true;
    if (pattern.size() >= 2 && pattern.compare(pattern.size() - 2, 2, ".*") == 0) {
        // "setup.*" does not match "setup" for want of a dot; without its last two characters the
        // pattern is "setup" and does.
        return GlobMatch(pattern.substr(0, pattern.size() - 2).c_str(), name.c_str());
    }
    return false;
}

std::string LastComponent(const std::string& path) {
    const std::size_t slash = path.rfind('\\');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Turns "C:\" into "C:", the form under which the drive roots are stored. A lone backslash stays,
// so the path never becomes empty here.
std::string WithoutTrailingBackslashes(std::string path) {
    while (path.size() > 1 && path.back() == '\\') path.pop_back();
    return path;
}

// Counts the files open through the port for as long as one is.
class OpenFile : public PortFile {
public:
    // The destructor takes the count back through the same reference, so the disk must outlive
    // each file opened on it.
    explicit OpenFile(FakeFileSystem& disk) : disk_(disk) { ++disk_.openFiles; }
    ~OpenFile() override { --disk_.openFiles; }
    std::string FinalPath() override { return finalPath; }
    std::string finalPath;   // the disk's FinalPath when it was opened

protected:
    FakeFileSystem& disk_;
};

// Reads from its own copy of the bytes, so changing or deleting the file afterwards does not
// disturb an open reader.
class SnapshotReader : public OpenFile {
public:
    SnapshotReader(FakeFileSystem& disk, std::string bytes) : OpenFile(disk), bytes_(std::move(bytes)) {}
    std::size_t Read(unsigned char* buffer, std::size_t size) override {
        std::size_t n = std::min(size, bytes_.size() - position_);
        // A nonzero readPiece caps each read, so a caller that expects its whole buffer to be
        // filled at once shows up. Only a result of 0 for a nonempty buffer means the end.
        if (disk_.readPiece != 0) n = std::min(n, disk_.readPiece);
        if (n != 0) std::memcpy(buffer, bytes_.data() + position_, n);
        position_ += n;
        return n;
    }
    std::size_t Write(const unsigned char*, std::size_t) override { return 0; }
    std::uint64_t BytesLeft() override { return bytes_.size() - position_; }

private:
    std::string bytes_;
    std::size_t position_ = 0;
};

// Adds to the node's own bytes, whether the file was just emptied or already had contents. The
// node must stay on the disk for as long as the writer is used.
class AppendingWriter : public OpenFile {
public:
    AppendingWriter(FakeFileSystem& disk, std::string& bytes, std::int64_t& spaceLeft)
        : OpenFile(disk), bytes_(bytes), spaceLeft_(spaceLeft), flushFails_(disk.flushFails) {}
    std::size_t Read(unsigned char*, std::size_t) override { return 0; }
    std::size_t Write(const unsigned char* data, std::size_t size) override {
        // Negative space means no limit. With 3 bytes left, a write of 5 stores 3, returns 3 and
        // leaves 0, after which further writes return 0.
        if (spaceLeft_ >= 0 && static_cast<std::uint64_t>(spaceLeft_) < size) size = static_cast<std::size_t>(spaceLeft_);
        if (spaceLeft_ >= 0) spaceLeft_ -= static_cast<std::int64_t>(size);
        bytes_.append(reinterpret_cast<const char*>(data), size);
        return size;
    }
    std::uint64_t BytesLeft() override { return 0; }
    bool Flush() override { return !flushFails_; }
    bool ReadAt(std::uint64_t position, unsigned char* buffer, std::size_t size) override {
        // Counts attempts, including those that fail below.
        ++disk_.readBacks;
        // The size is compared with what remains instead of adding it to the position, so a huge
        // value cannot wrap round; the first test keeps the subtraction from going below zero. A
        // range that runs past the end fails as a whole, with nothing copied.
        if (position > bytes_.size() || size > bytes_.size() - position) return false;
        if (size != 0) std::memcpy(buffer, bytes_.data() + position, size);
        return true;
    }

private:
    std::string& bytes_;
    std::int64_t& spaceLeft_;
    // Taken when the file is opened; setting the disk's flag later does not change a writer that
    // is already open.
    bool flushFails_;
};

// A file that can be written and then read back through the same object. Reads come from held_,
// its private copy, so a change made to the node by other means is not seen here.
class HeldWriter : public OpenFile {
public:
    HeldWriter(FakeFileSystem& disk, std::string& onDisk, std::int64_t& spaceLeft)
        : OpenFile(disk), onDisk_(onDisk), spaceLeft_(spaceLeft) {}
    std::size_t Read(unsigned char* buffer, std::size_t size) override {
        std::size_t n = std::min(size, held_.size() - position_);
        if (disk_.readPiece != 0) n = std::min(n, disk_.readPiece);
        if (n != 0) std::memcpy(buffer, held_.data() + position_, n);
        position_ += n;
        return n;
    }
    std::size_t Write(const unsigned char* data, std::size_t size) override {
        if (spaceLeft_ >= 0 && static_cast<std::uint64_t>(spaceLeft_) < size) size = static_cast<std::size_t>(spaceLeft_);
        if (spaceLeft_ >= 0) spaceLeft_ -= static_cast<std::int64_t>(size);
        held_.append(reinterpret_cast<const char*>(data), size);
        // Replaces the node's bytes with everything written so far, so the disk shows the current
        // contents before the file is closed.
        onDisk_ = held_;
        // Writing leaves the position at the end, so Read returns nothing until Rewind is called.
        position_ = held_.size();
        return size;
    }
    std::uint64_t BytesLeft() override { return held_.size() - position_; }
    bool Rewind() override {
        position_ = 0;
        return true;
    }

private:
    std::string& onDisk_;
    std::int64_t& spaceLeft_;
    std::string held_;
    std::size_t position_ = 0;
};

// Takes ownership of the new file and records the path it had when opened.
std::unique_ptr<PortFile> Opened(OpenFile* file, std::string finalPath) {
    file->finalPath = std::move(finalPath);
    return std::unique_ptr<PortFile>(file);
}

}  // namespace

// Gives the resolved lower-case path, or nothing when the path is missing. If C:\Link leads to
// D:\Real, the file C:\Link\A.txt comes out as \\?\d:\real\a.txt.
std::string FakeFileSystem::FinalPath(const std::string& path) const {
    return Find(path) != nullptr ? "\\\\?\\" + Key(path) : std::string();
}

// The roots must be there from the start, because MakeFolder and the creating calls refuse a path
// whose parent is missing.
FakeFileSystem::FakeFileSystem() {
    for (const char* drive : {"C:", "D:"}) {
        Node root;
        root.path = drive;
        root.kind = Kind::Folder;
        nodes_[LowerText(drive)] = root;
    }
}

// A drive letter or a leading backslash makes a path absolute. An empty path is taken as relative,
// and so leads to the current folder.
std::string FakeFileSystem::Absolute(const std::string& path) const {
    const bool absolute = (path.size() >= 2 && path[1] == ':') || path.compare(0, 1, "\\") == 0;
    return absolute ? path : currentFolder + "\\" + path;
}

// The lower-case absolute path, with links on the way replaced by their targets.
std::string FakeFileSystem::Key(const std::string& path) const {
    const std::string key = LowerText(WithoutTrailingBackslashes(Absolute(path)));
    std::string resolved;
    std::size_t start = 0;
    // Builds the result one component at a time: for c:\link\a.txt, "c:\link" is found to be a
    // link and gives way to its target, say "d:\real", and the last step yields "d:\real\a.txt".
    for (;;) {
        const std::size_t end = key.find('\\', start);
        const std::string component = key.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // Testing start as well keeps the leading backslashes of a network path, whose first
        // components are empty.
        resolved = resolved.empty() && start == 0 ? component : resolved + "\\" + component;
        // Returns before looking up the last component, so a path that names a link means the link
        // itself. IsLink and RemoveFolder depend on that.
        if (end == std::string::npos) return resolved;
        auto node = nodes_.find(resolved);
        if (node != nodes_.end() && node->second.kind == Kind::FolderLink) resolved = node->second.target;
        start = end + 1;
    }
}

// A drive root has no backslash in its key and gets an empty parent.
std::string FakeFileSystem::ParentKey(const std::string& key) {
    const std::size_t slash = key.rfind('\\');
    return slash == std::string::npos ? std::string() : key.substr(0, slash);
}

FakeFileSystem::Node* FakeFileSystem::Find(const std::string& path) {
    auto it = nodes_.find(Key(path));
    return it == nodes_.end() ? nullptr : &it->second;
}

const FakeFileSystem::Node* FakeFileSystem::Find(const std::string& path) const {
    auto it = nodes_.find(Key(path));
    return it == nodes_.end() ? nullptr : &it->second;
}

// Goes through the whole map, but only direct children count, since the parent key must be equal.
bool FakeFileSystem::HasChildren(const std::string& key) const {
    for (const auto& [k, node] : nodes_) {
        if (ParentKey(k) == key) return true;
    }
    return false;
}

// Key leaves a link in the last place alone, while the contents are stored under the target's key.
// Listing a link therefore needs this extra step.
std::string FakeFileSystem::ListedKey(const std::string& folderKey) const {
    auto it = nodes_.find(folderKey);
    if (it != nodes_.end() && it->second.kind == Kind::FolderLink) return it->second.target;
    return folderKey;
}

// Adds missing parents first, each by a call with a shorter path: for C:\a\b the root exists, C:\a
// is added, then C:\a\b.
void FakeFileSystem::AddFolder(const std::string& path) {
    const std::string absolute = WithoutTrailingBackslashes(Absolute(path));
    for (std::size_t p = absolute.find('\\'); p != std::string::npos; p = absolute.find('\\', p + 1)) {
        if (!Exists(absolute.substr(0, p))) AddFolder(absolute.substr(0, p));
    }
    // Whatever already stands there is left as it is, with its attributes and spelling.
    if (Exists(absolute)) return;
    Node node;
    node.path = absolute;
    node.kind = Kind::Folder;
    node.attributes = 0x10;
    nodes_[Key(absolute)] = node;
}

// Adds missing folders and replaces an existing node outright, even a read-only one, without
// charging the bytes to the free space.
void FakeFileSystem::AddFile(const std::string& path, const std::string& bytes, std::int32_t date,
                             std::uint32_t attributes) {
    const std::string absolute = Absolute(path);
    const std::size_t slash = absolute.rfind('\\');
    if (slash != std::string::npos) AddFolder(absolute.substr(0, slash));
    Node node;
    node.path = absolute;
    node.bytes = bytes;
    node.date = date;
    node.attributes = attributes;
    nodes_[Key(absolute)] = node;
}

// The target is stored as a key, with links on its way resolved now and not at each use. Neither
// the target nor the link's parent folder is created.
void FakeFileSystem::AddFolderLink(const std::string& path, const std::string& target) {
    const std::string absolute = WithoutTrailingBackslashes(Absolute(path));
    Node node;
    node.path = absolute;
    node.kind = Kind::FolderLink;
    node.target = Key(target);
    nodes_[Key(absolute)] = node;
}

bool FakeFileSystem::Exists(const std::string& path) const { return Find(path) != nullptr; }
bool FakeFileSystem::IsFile(const std::string& path) const {
    const Node* node = Find(path);
    return node != nullptr && node->kind == Kind::File;
}
// A folder link counts as a folder too.
bool FakeFileSystem::IsFolderAt(const std::string& path) const {
    const Node* node = Find(path);
    return node != nullptr && node->kind != Kind::File;
}
std::string FakeFileSystem::Bytes(const std::string& path) const {
    const Node* node = Find(path);
    return node != nullptr ? node->bytes : std::string();
}
std::int32_t FakeFileSystem::Date(const std::string& path) const {
    const Node* node = Find(path);
    return node != nullptr ? node->date : 0;
}
std::uint32_t FakeFileSystem::Attributes(const std::string& path) const {
    const Node* node = Find(path);
    return node != nullptr ? node->attributes : 0;
}

// Gives the paths as they were spelled when added, not the lower-case keys, and leaves out the two
// drive roots.
std::vector<std::string> FakeFileSystem::AllPaths() const {
    std::vector<std::string> paths;
    for (const auto& [key, node] : nodes_) {
        if (key != "c:" && key != "d:") paths.push_back(node.path);
    }
    return paths;
}

int FakeFileSystem::DeleteAttempts(const std::string& path) const {
    auto it = deleteAttempts_.find(Key(path));
    return it == deleteAttempts_.end() ? 0 : it->second;
}

// The last component is the pattern and the rest the folder, so C:\docs\*.txt lists the text files
// in C:\docs. The result is false when nothing matches as well as when the folder is missing.
bool FakeFileSystem::ListFolder(const std::string& pattern, std::vector<FolderEntry>& entries) {
    entries.clear();
    const std::string absolute = Absolute(pattern);
    const std::size_t slash = absolute.rfind('\\');
    if (slash == std::string::npos) return false;
    const std::string namePattern = absolute.substr(slash + 1);
    if (namePattern.empty()) return false;
    const std::string folderKey = Key(absolute.substr(0, slash));
    auto folder = nodes_.find(folderKey);
    if (folder == nodes_.end() || folder->second.kind == Kind::File) return false;

    const bool wildcard = namePattern.find_first_of("*?") != std::string::npos;
    const bool isRoot = folderKey.find('\\') == std::string::npos;
    // A wildcard in a folder below the root also yields the two dot entries, so "*" succeeds there
    // even when the folder is empty. In an empty root it finds nothing and returns false.
    if (wildcard && !isRoot) {
        for (const char* dots : {".", ".."}) {
            if (WildcardMatch(namePattern, dots)) entries.push_back(FolderEntry{dots, true, false});
        }
    }
    const std::string listed = ListedKey(folderKey);
    for (const auto& [key, node] : nodes_) {
        if (ParentKey(key) != listed) continue;
        const std::string name = LastComponent(node.path);
        const bool matches = wildcard ? WildcardMatch(namePattern, name)
                                      : LowerText(name) == LowerText(namePattern);
        if (matches) entries.push_back(FolderEntry{name, node.kind != Kind::File, node.kind == Kind::FolderLink});
    }
    return !entries.empty();
}

PathInfo FakeFileSystem::Examine(const std::string& path) {
    // Without this test an empty path would resolve to the current folder and be reported as
    // existing.
    if (path.empty()) return PathInfo::Missing();
    const Node* node = Find(path);
    if (node == nullptr) return PathInfo::Missing();
    if (node->kind != Kind::File) return PathInfo::Folder();
    return PathInfo::File(node->bytes.size());
}

bool FakeFileSystem::SetFileAttributeBits(const std::string& path, std::uint32_t bits) {
    Node* node = Find(path);
    if (node == nullptr) return false;
    // Sets the whole attribute value; bits not passed in are lost.
    node->attributes = bits;
    return true;
}

bool FakeFileSystem::RemoveFile(const std::string& path) {
    const std::string key = Key(path);
    auto it = nodes_.find(key);
    if (it == nodes_.end() || it->second.kind != Kind::File) return false;
    // Counted before the refusals and the read-only test, so failed tries are included. A missing
    // file or a folder returned earlier and is not counted.
    ++deleteAttempts_[key];
    auto refusal = refusals_.find(key);
    // A count of 2 makes the first two tries fail and lets the third go on to the read-only test,
    // like a file that is in use for a while.
    if (refusal != refusals_.end() && refusal->second > 0) {
        --refusal->second;
        return false;
    }
    if (it->second.attributes & ReadOnlyBit) return false;
    nodes_.erase(it);
    return true;
}

// Makes one level only: the parent must exist, and a path already taken by a file, folder or link
// fails.
bool FakeFileSystem::MakeFolder(const std::string& path) {
    if (Exists(path)) return false;
    const std::string key = Key(path);
    auto parent = nodes_.find(ParentKey(key));
    if (parent == nodes_.end() || parent->second.kind == Kind::File) return false;
    Node node;
    node.path = WithoutTrailingBackslashes(Absolute(path));
    node.kind = Kind::Folder;
    node.attributes = 0x10;
    nodes_[key] = node;
    return true;
}

bool FakeFileSystem::RemoveFolder(const std::string& path) {
    const std::string key = Key(path);
    auto it = nodes_.find(key);
    if (it == nodes_.end() || it->second.kind == Kind::File) return false;
    // Only a real folder has to be empty and writable. Removing a link drops just its own node;
    // the target and its contents stay.
    if (it->second.kind == Kind::Folder) {
        if (HasChildren(key) || (it->second.attributes & ReadOnlyBit)) return false;
    }
    nodes_.erase(it);
    return true;
}

// A linked file is an ordinary file node whose key is also in fileLinks_, so its kind alone does
// not show the link.
bool FakeFileSystem::IsLink(const std::string& path) {
    auto it = nodes_.find(Key(path));
    if (it == nodes_.end()) return false;
    return it->second.kind == Kind::FolderLink ||
           std::find(fileLinks_.begin(), fileLinks_.end(), it->first) != fileLinks_.end();
}

bool FakeFileSystem::CopyFileOver(const std::string& from, const std::string& to) {
    const Node* source = Find(from);
    if (source == nullptr || source->kind != Kind::File) return false;
    const Node copy = *source;
    const std::string key = Key(to);
    auto target = nodes_.find(key);
    if (target != nodes_.end()) {
        if (target->second.kind != Kind::File || (target->second.attributes & ReadOnlyBit)) return false;
    } else {
        auto parent = nodes_.find(ParentKey(key));
        if (parent == nodes_.end() || parent->second.kind == Kind::File) return false;
    }
    // The copy takes over the date and attributes along with the bytes.
    Node node = copy;
    // Overwriting keeps the existing spelling of the name, so copying to A.TXT over a.txt leaves
    // a.txt.
    node.path = target != nodes_.end() ? target->second.path : Absolute(to);
    std::int64_t& space = SpaceFor(key);
    if (space >= 0) {
        // A full disk cuts the copy short but the call still returns true: with 3 bytes left, a
        // file of 5 arrives with 3. The difference shows only in the target's size.
        if (static_cast<std::uint64_t>(space) < node.bytes.size()) node.bytes.resize(static_cast<std::size_t>(space));
        space -= static_cast<std::int64_t>(node.bytes.size());
    }
    nodes_[key] = node;
    return true;
}

std::int32_t FakeFileSystem::GetFileDate(const std::string& path) {
    const Node* node = Find(path);
    return node != nullptr && node->kind == Kind::File ? node->date : 0;
}

void FakeFileSystem::SetFileDate(const std::string& path, std::int32_t date) {
    Node* node = Find(path);
    if (node != nullptr && node->kind == Kind::File) node->date = date;
}

std::unique_ptr<PortFile> FakeFileSystem::OpenForReading(const std::string& path) {
    const Node* node = Find(path);
    if (node == nullptr || node->kind != Kind::File) return nullptr;
    // Makes a file that exists fail to open; Examine still reports it with its size.
    if (std::find(unreadable_.begin(), unreadable_.end(), Key(path)) != unreadable_.end()) return nullptr;
    return Opened(new SnapshotReader(*this, node->bytes), FinalPath(path));
}

std::unique_ptr<PortFile> FakeFileSystem::CreateForWriting(const std::string& path) {
    const std::string key = Key(path);
    if (std::find(uncreatable_.begin(), uncreatable_.end(), key) != uncreatable_.end()) return nullptr;
    auto it = nodes_.find(key);
    if (it != nodes_.end()) {
        if (it->second.kind != Kind::File || (it->second.attributes & ReadOnlyBit)) return nullptr;
        // Emptied as soon as it is opened, before anything is written. The node keeps its date,
        // attributes and spelling.
        it->second.bytes.clear();
    } else {
        auto parent = nodes_.find(ParentKey(key));
        if (parent == nodes_.end() || parent->second.kind == Kind::File) return nullptr;
        Node node;
        node.path = Absolute(path);
        node.attributes = ArchiveBit;
        // The writer below needs a reference to the bytes inside the map, not to those of the
        // local node, which is gone on return.
        it = nodes_.emplace(key, node).first;
    }
    return Opened(new AppendingWriter(*this, it->second.bytes, SpaceFor(key)), FinalPath(path));
}

std::string FakeDiskSystem::CreateUniqueTempFile(const std::string& folder, const std::string& prefix) {
    if (failTempFiles) return std::string();
    const std::string name = folder + prefix + std::to_string(++tempCounter) + ".TMP";
    disk_.AddFile(name, "");
    return name;
}

}  // namespace suite::test

namespace suite::test {

std::unique_ptr<PortFile> FakeFileSystem::CreateHeld(const std::string& path) {
    const std::string key = Key(path);
    // Anything already at the path makes this fail, where CreateForWriting would empty an existing
    // file.
    if (nodes_.count(key) != 0) return nullptr;
    if (std::find(uncreatable_.begin(), uncreatable_.end(), key) != uncreatable_.end()) return nullptr;
    auto parent = nodes_.find(ParentKey(key));
    if (parent == nodes_.end() || parent->second.kind == Kind::File) return nullptr;
    Node node;
    node.path = Absolute(path);
    node.attributes = ArchiveBit;
    auto it = nodes_.emplace(key, node).first;
    return Opened(new HeldWriter(*this, it->second.bytes, SpaceFor(key)), FinalPath(path));
}

// The file must already exist and not be read-only. Its bytes are kept, and new ones are added
// behind them and charged to the same free space as other writes.
std::unique_ptr<PortFile> FakeFileSystem::OpenForAppending(const std::string& path) {
    auto it = nodes_.find(Key(path));
    if (it == nodes_.end() || it->second.kind != Kind::File || (it->second.attributes & ReadOnlyBit)) return nullptr;
    return Opened(new AppendingWriter(*this, it->second.bytes, SpaceFor(Key(path))), FinalPath(path));
}

}  // namespace suite::test
