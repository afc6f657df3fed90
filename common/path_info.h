#pragma once
// What a name stands for on the disk, as one query of its attributes tells:
// nothing, a folder, or a file with its size.

#include <cstdint>

namespace suite {

enum class PathKind { Missing, Folder, File };

struct PathInfo {
    PathKind kind = PathKind::Missing;
    std::uint64_t size = 0;   // a file's, in bytes; 0 otherwise

    static PathInfo Missing() { return {}; }
    static PathInfo Folder() { return {PathKind::Folder, 0}; }
    static PathInfo File(std::uint64_t bytes) { return {PathKind::File, bytes}; }

    bool Exists() const { return kind != PathKind::Missing; }
    bool IsFolder() const { return kind == PathKind::Folder; }
    bool IsFile() const { return kind == PathKind::File; }
    // A file with at least one byte: what a shortcut's target or a linker
    // file must be to count.
    bool IsFileWithContent() const { return kind == PathKind::File && size != 0; }

    bool operator==(const PathInfo& other) const { return kind == other.kind && size == other.size; }
    bool operator!=(const PathInfo& other) const { return !(*this == other); }
};

}  // namespace suite
