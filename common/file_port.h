#pragma once
// Files as a port: the plain core reads and writes through it, the Win32
// adapter makes the real calls, native tools use the stdio adapter and tests
// an in-memory double.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace suite {

// One open file; destroying it closes it.
class PortFile {
public:
    virtual ~PortFile() = default;
    // One platform read of up to `size` bytes; the count delivered, 0 at the
    // end of the file or on failure.
    virtual std::size_t Read(unsigned char* buffer, std::size_t size) = 0;
    // One platform write; the count written.
    virtual std::size_t Write(const unsigned char* data, std::size_t size) = 0;
    // Bytes between the current position and the end of the file.
    virtual std::uint64_t BytesLeft() = 0;
    // What was written reaches the disk; false when the system says it did not.
    virtual bool Flush() { return true; }
    // Back to the file's first byte, for reading what was written.
    virtual bool Rewind() { return false; }
    // Sets the last-write time to a date value (date_value.h) through the
    // open file, so that no second open is needed; later writes must not
    // follow. False when this file cannot: the caller sets it by name.
    virtual bool SetLastWriteDate(std::int32_t date) {
        (void)date;
        return false;
    }
    // All `size` bytes at `position` of a file made by CreateForReadBack,
    // without moving where the next write goes (its end), or of a file
    // opened for reading, whose next Read then starts anywhere; false when
    // they cannot all be read.
    virtual bool ReadAt(std::uint64_t position, unsigned char* buffer, std::size_t size) {
        (void)position;
        (void)buffer;
        (void)size;
        return false;
    }
    // The path the system reached the open file by, every drive alias, short
    // name and link resolved ("\\?\C:\..."); "" where the system cannot tell.
    virtual std::string FinalPath() { return std::string(); }
};

class FilePort {
public:
    virtual ~FilePort() = default;
    // An existing file, opened for reading while others may read it too;
    // null when it cannot be opened.
    virtual std::unique_ptr<PortFile> OpenForReading(const std::string& path) = 0;
    // A new file, or an existing one truncated, opened for writing without
    // sharing; null when it cannot be created.
    virtual std::unique_ptr<PortFile> CreateForWriting(const std::string& path) = 0;
    // A new file (never one that exists) opened for writing and reading back,
    // which nobody else may open for writing, delete or rename while it is
    // open; null when it exists or cannot be created.
    virtual std::unique_ptr<PortFile> CreateHeld(const std::string& path) {
        (void)path;
        return nullptr;
    }
    // An existing file opened for writing at its end, the file itself (a
    // link at its name is refused); others may read it meanwhile but not
    // write, delete or rename it. Null when it is missing or cannot be opened.
    virtual std::unique_ptr<PortFile> OpenForAppending(const std::string& path) {
        (void)path;
        return nullptr;
    }
    // As CreateForWriting, and what is written can be read again with
    // ReadAt while it is being written.
    virtual std::unique_ptr<PortFile> CreateForReadBack(const std::string& path) { return CreateForWriting(path); }
    // Deletes a file that is not open; false when it cannot.
    virtual bool Remove(const std::string& path) {
        (void)path;
        return false;
    }
};

// The whole file into bytes; false when it cannot be opened or is larger
// than maxBytes.
bool ReadWholePortFile(FilePort& files, const std::string& path, std::uint64_t maxBytes, std::string& bytes);
// The same through a file already open, from where it stands to its end.
bool ReadWholeOpenFile(PortFile& file, std::uint64_t maxBytes, std::string& bytes);

}  // namespace suite
