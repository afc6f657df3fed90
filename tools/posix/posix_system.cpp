// The tools' system on POSIX: the native build's files, dates, attributes,
// folders and commands.

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <sys/wait.h>
#include <thread>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iostream>
#include <string>
#include <vector>

#include "common/stdio_file_port.h"
#include "tools/builder/builder_system.h"
#include "tools/posix/posix_system.h"

namespace suite {
namespace {

// Walk sets these two bits; of them SetDateAndAttributes acts on the read-only one when a file is
// given its attributes back.
constexpr std::uint32_t AttributeReadOnly = 0x01;
constexpr std::uint32_t AttributeArchive = 0x20;

// Has to be called right after the failing call, since a later library call may change errno.
std::string Reason() { return std::strerror(errno); }

// Seconds from 1970 to the local wall-clock time of `t`.
std::int64_t WallClockValue(std::time_t t) {
    // localtime_r gives the local clock's fields and timegm reads them as if they were UTC, so the
    // zone offset becomes part of the number: with a clock one hour ahead of UTC, 0 becomes 3600.
    // SetDateAndAttributes reverses this.
    std::tm local{};
    if (localtime_r(&t, &local) == nullptr) return static_cast<std::int64_t>(t);
    return static_cast<std::int64_t>(timegm(&local));
}

class PosixSystem : public BuilderSystem {
public:
    bool ListTree(const std::string& root, std::vector<ToolFile>& files, std::string& error) override {
        files.clear();
        struct stat st;
        if (stat(root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            error = root + ": not a folder";
            return false;
        }
        if (!Walk(root, "", files, error)) return false;
        // readdir gives names in no fixed order; sorting makes the same tree give the same order
        // of entries.
        std::sort(files.begin(), files.end(), [](const ToolFile& a, const ToolFile& b) { return a.name < b.name; });
        return true;
    }

    bool ReadWhole(const std::string& path, std::vector<unsigned char>& bytes, std::string& error) override {
        bytes.clear();
        std::FILE* f = std::fopen(path.c_str(), "rb");
        if (f == nullptr) {
            error = path + ": " + Reason();
            return false;
        }
        unsigned char chunk[1 << 16];
        for (;;) {
            const std::size_t n = std::fread(chunk, 1, sizeof chunk, f);
            bytes.insert(bytes.end(), chunk, chunk + n);
            // A short count means the end of the file or an error, and ferror tells which. It has
            // to be asked before fclose, after which f is gone.
            if (n < sizeof chunk) break;
        }
        const bool failed = std::ferror(f) != 0;
        std::fclose(f);
        if (failed) error = path + ": read error";
        return !failed;
    }

    bool PrepareTarget(const std::string& root, const std::string& entryName, std::string& path,
                       std::string& error) override {
        std::string relative = entryName;
        std::replace(relative.begin(), relative.end(), '\\', '/');
        path = root;
        if (!MakeFolder(path, error)) return false;
        std::size_t start = 0;
        // Creates the folders from the top down, since MakeFolder makes one level at a time. For
        // root "out" and entry "a\b\c.txt" the loop makes out/a and out/a/b, and path ends as
        // out/a/b/c.txt, which is not created here.
        for (std::size_t slash; (slash = relative.find('/', start)) != std::string::npos; start = slash + 1) {
            path += "/" + relative.substr(start, slash - start);
            if (!MakeFolder(path, error)) return false;
        }
        path += "/" + relative.substr(start);
        return true;
    }

    void SetDateAndAttributes(const std::string& path, std::int32_t date, std::uint32_t attributes) override {
        // The date's fields are local wall-clock time.
        const std::time_t asUtc = static_cast<std::time_t>(date);
        std::tm fields{};
        // gmtime_r undoes the timegm of WallClockValue and mktime reads the fields as local time,
        // so 3600 becomes 0 again with a clock one hour ahead. The -1 lets mktime find out itself
        // whether summer time applied on that date.
        if (gmtime_r(&asUtc, &fields) != nullptr) {
            fields.tm_isdst = -1;
            const std::time_t when = std::mktime(&fields);
            struct timespec times[2];
            times[0].tv_sec = 0;
            times[0].tv_nsec = UTIME_OMIT;
            times[1].tv_sec = when;
            times[1].tv_nsec = 0;
            utimensat(AT_FDCWD, path.c_str(), times, 0);
        }
        struct stat st;
        if ((attributes & AttributeReadOnly) != 0 && stat(path.c_str(), &st) == 0)
            chmod(path.c_str(), st.st_mode & ~static_cast<mode_t>(0222));
    }

    bool RemoveFile(const std::string& path) override { return unlink(path.c_str()) == 0; }
    bool ProgressWanted() override { return isatty(2) != 0; }
    FilePort& Files() override { return files_; }

    bool MakeFolder(const std::string& path, std::string& error) override {
        struct stat st;
        if (stat(path.c_str(), &st) == 0) {
            if (S_ISDIR(st.st_mode)) return true;
            error = path + ": exists and is not a folder";
            return false;
        }
        // EEXIST counts as success, since another process may have made the folder after the stat
        // above.
        if (mkdir(path.c_str(), 0777) == 0 || errno == EEXIST) return true;
        error = path + ": " + Reason();
        return false;
    }


    bool RemoveTree(const std::string& path) override {
        struct stat st;
        // lstat does not follow links, so a link to a folder is itself unlinked and the folder it
        // points to keeps its contents. A path that is already gone counts as removed.
        if (lstat(path.c_str(), &st) != 0) return errno == ENOENT;
        if (S_ISDIR(st.st_mode)) {
            DIR* dir = opendir(path.c_str());
            if (dir == nullptr) return false;
            std::vector<std::string> names;
            // The names are gathered first and the folder closed, so that nothing is deleted while
            // readdir runs and deep trees do not hold a handle per level.
            while (dirent* e = readdir(dir)) {
                const std::string name = e->d_name;
                if (name != "." && name != "..") names.push_back(name);
            }
            closedir(dir);
            // The results of the single removals are not looked at: whatever is left makes the
            // rmdir below fail, and that is what the caller sees.
            for (const std::string& name : names) RemoveTree(path + "/" + name);
            return rmdir(path.c_str()) == 0;
        }
        return unlink(path.c_str()) == 0;
    }

    bool Exists(const std::string& path) override {
        struct stat st;
        return stat(path.c_str(), &st) == 0;
    }

    bool IsFolder(const std::string& path) override {
        struct stat st;
        return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }

    bool Rename(const std::string& from, const std::string& to, std::string& error) override {
        if (std::rename(from.c_str(), to.c_str()) == 0) return true;
        error = "cannot rename " + from + " to " + to + ": " + Reason();
        return false;
    }

    bool WriteWhole(const std::string& path, const std::vector<unsigned char>& bytes, std::string& error) override {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (f == nullptr) {
            error = path + ": " + Reason();
            return false;
        }
        const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
        // fclose stands first so that it runs even after a failed fwrite. It also flushes the
        // buffer, so a full disk may show up only here.
        if (std::fclose(f) != 0 || !ok) {
            error = path + ": write error";
            return false;
        }
        return true;
    }

    int RunCommand(const std::string& command) override {
        std::fflush(nullptr);
        const int status = std::system(command.c_str());
        // -1 means that no child could be made or its status could not be read, and gives 127. A
        // command that a signal ended gives 128, whatever the signal.
        if (status == -1) return 127;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    }

    std::string ShellQuoted(const std::string& text) override {
        std::string quoted = "'";
        for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
        return quoted + "'";
    }

    std::string MakeTemporaryFolder() override {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/setupbuild-XXXXXX";
        return mkdtemp(&pattern[0]) != nullptr ? pattern : std::string();
    }

    std::int64_t LocalDateValue(std::int64_t utcSeconds) override {
        return WallClockValue(static_cast<std::time_t>(utcSeconds));
    }

    void SetModified(const std::string& path, std::int64_t utcSeconds) override {
        struct timespec times[2];
        times[0].tv_sec = 0;
        times[0].tv_nsec = UTIME_OMIT;
        times[1].tv_sec = static_cast<std::time_t>(utcSeconds);
        times[1].tv_nsec = 0;
        utimensat(AT_FDCWD, path.c_str(), times, 0);
    }

    std::string OwnFolder() override {
        char buffer[4096];
        // readlink writes no closing NUL, so its count sets the length. The result keeps its last
        // slash: /opt/tools/packtool gives /opt/tools/.
        const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
        if (n <= 0) return "";
        std::string path(buffer, static_cast<std::size_t>(n));
        return path.substr(0, path.find_last_of('/') + 1);
    }

    unsigned Cores() override { return std::max(1u, std::thread::hardware_concurrency()); }
    int NameCodePage() override { return 0; }
    std::string AbsolutePath(const std::string& path) override {
        // realpath resolves links and needs the path to exist, so a missing one gives "". Its
        // buffer comes from malloc and has to be freed here.
        char* full = realpath(path.c_str(), nullptr);
        if (full == nullptr) return "";
        std::string result = full;
        std::free(full);
        return result;
    }

    std::string Environment(const char* name) override {
        const char* value = std::getenv(name);
        return value != nullptr ? value : "";
    }

private:
    bool Walk(const std::string& folder, const std::string& prefix, std::vector<ToolFile>& files,
              std::string& error) {
        DIR* dir = opendir(folder.c_str());
        if (dir == nullptr) {
            error = folder + ": " + Reason();
            return false;
        }
        std::vector<std::string> names;
        while (dirent* e = readdir(dir)) {
            const std::string name = e->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        closedir(dir);
        for (const std::string& name : names) {
            const std::string path = folder + "/" + name;
            const std::string entry = prefix.empty() ? name : prefix + "\\" + name;
            struct stat st;
            if (lstat(path.c_str(), &st) != 0) {
                error = path + ": " + Reason();
                return false;
            }
            // Has to be noted before the stat below, which overwrites st with the link's target. A
            // link to a plain file is then packed as the file it points to, with that file's size
            // and date.
            const bool link = S_ISLNK(st.st_mode);
            if (link && stat(path.c_str(), &st) != 0) {
                std::cerr << "packtool: " << path << ": broken link, left out\n";
                continue;
            }
            if (S_ISDIR(st.st_mode)) {
                if (link) {
                    // A link to a folder could lead in circles.
                    std::cerr << "packtool: " << path << ": link to a folder, left out\n";
                    continue;
                }
                if (!Walk(path, entry, files, error)) return false;
                continue;
            }
            if (!S_ISREG(st.st_mode)) {
                std::cerr << "packtool: " << path << ": not a plain file, left out\n";
                continue;
            }
            if (name.find('\\') != std::string::npos) {
                error = path + ": a backslash in a name would split it into folders";
                return false;
            }
            ToolFile f;
            f.name = entry;
            f.path = path;
            f.size = static_cast<std::uint64_t>(st.st_size);
            f.date = WallClockValue(st.st_mtime);
            f.modified = static_cast<std::int64_t>(st.st_mtime);
            // A file whose owner write bit is clear gets 0x21, others 0x20.
            f.attributes = AttributeArchive | ((st.st_mode & S_IWUSR) == 0 ? AttributeReadOnly : 0);
            files.push_back(f);
        }
        return true;
    }

    StdioFilePort files_;
};

}  // namespace

std::unique_ptr<BuilderSystem> MakePosixSystem() { return std::make_unique<PosixSystem>(); }

}  // namespace suite
