#pragma once
// packtool: creates, lists, verifies and extracts pack containers. The
// commands are plain code over a small system interface; the native and the
// Win32 program each supply one.

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "common/file_port.h"

namespace suite {

struct ToolFile {
    std::string name;         // relative to the tree's root, backslashes between parts
    std::string path;         // as the system opens it
    std::uint64_t size = 0;
    std::int64_t date = 0;    // the installer's date value, before any range check
    std::int64_t modified = 0; // the last-write time in seconds since 1970 UTC
    std::uint32_t attributes = 0;
};

class PackToolSystem {
public:
    virtual ~PackToolSystem() = default;
    // Every file below `root`, sorted by name. False with a message when the
    // tree cannot be read or holds a name that no pack entry could carry.
    virtual bool ListTree(const std::string& root, std::vector<ToolFile>& files, std::string& error) = 0;
    virtual bool ReadWhole(const std::string& path, std::vector<unsigned char>& bytes, std::string& error) = 0;
    // The path of an entry below `root`, its parent folders created.
    virtual bool PrepareTarget(const std::string& root, const std::string& entryName, std::string& path,
                               std::string& error) = 0;
    // Last-write time first: a read-only file no longer takes it.
    virtual void SetDateAndAttributes(const std::string& path, std::int32_t date, std::uint32_t attributes) = 0;
    virtual bool RemoveFile(const std::string& path) = 0;
    // Whether a progress line can be redrawn in place (a terminal).
    virtual bool ProgressWanted() = 0;
    virtual FilePort& Files() = 0;
};

// Runs one command line (without the program name); the exit code.
int RunPackTool(const std::vector<std::string>& args, PackToolSystem& system, std::ostream& out,
                std::ostream& err);

}  // namespace suite
