#pragma once
// What setupbuild needs of the system beyond packtool's needs: folders that
// are renamed into place, whole-file writes, the signing and checking
// commands, scratch folders, the local clock and the machine's cores. The native and the Win32 program each
// supply one.

#include <cstdint>
#include <string>
#include <vector>

#include "tools/packtool.h"

namespace suite {

class BuilderSystem : public PackToolSystem {
public:
    virtual bool MakeFolder(const std::string& path, std::string& error) = 0;
    // Removes a file or a folder with everything in it; true when it is gone.
    virtual bool RemoveTree(const std::string& path) = 0;
    virtual bool Exists(const std::string& path) = 0;
    virtual bool IsFolder(const std::string& path) = 0;
    // Renames a file or folder; `to` must not exist.
    virtual bool Rename(const std::string& from, const std::string& to, std::string& error) = 0;
    virtual bool WriteWhole(const std::string& path, const std::vector<unsigned char>& bytes, std::string& error) = 0;
    // Runs a command line through the system's shell; its exit code.
    virtual int RunCommand(const std::string& command) = 0;
    // `text` as one argument of such a command line.
    virtual std::string ShellQuoted(const std::string& text) = 0;
    // A new folder for scratch files, which the caller removes; "" when
    // none can be made.
    virtual std::string MakeTemporaryFolder() = 0;
    // The installer's date value of a moment on this machine's local clock.
    virtual std::int64_t LocalDateValue(std::int64_t utcSeconds) = 0;
    virtual void SetModified(const std::string& path, std::int64_t utcSeconds) = 0;
    // The folder of the running program, with a trailing separator.
    virtual std::string OwnFolder() = 0;
    virtual unsigned Cores() = 0;
    // The code page file names come in: 0 for UTF-8 (POSIX), else the
    // system's ANSI code page (Win32).
    virtual int NameCodePage() = 0;
    // The full path of an existing file or folder, "" when there is none.
    virtual std::string AbsolutePath(const std::string& path) = 0;
    // A value of the environment, "" when unset.
    virtual std::string Environment(const char* name) = 0;
};

}  // namespace suite
