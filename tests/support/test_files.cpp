#include "tests/support/test_files.h"

#include <windows.h>

#include <cctype>
#include <vector>

#include "common/win32/unique_handle.h"
#include "common/win32/win32_system.h"
#include "tests/support/user_driver.h"

namespace suite::driver {

std::string ProgramPath(const std::string& name) {
    char module[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, module, MAX_PATH);
    std::string folder(module);
    folder.resize(folder.rfind('\\') + 1);
    return folder + "..\\bin\\" + name;
}

std::string TestProgramPath(const std::string& name) {
    char module[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, module, MAX_PATH);
    std::string folder(module);
    folder.resize(folder.rfind('\\') + 1);
    return folder + name;
}

long RunSetupBuild(const std::string& arguments, const std::string& folder, std::string& output) {
    constexpr DWORD BuildTimeoutMs = 120000;
    const std::string log = folder + "setupbuild.log";
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    long code = -1;
    {
        UniqueFile file(CreateFileA(log.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
        TestProcess tool = TestProcess::StartWithStandardHandles(ProgramPath("setupbuild.exe"), arguments, folder,
                                                                 nullptr, file.get(), file.get());
        if (!tool.started()) return -1;
        code = tool.WaitForExit(BuildTimeoutMs);
    }
    ReadText(log, output);
    return code;
}

// Empties whatever an earlier run left under the same name, so two callers sharing a name would
// delete each other's files. The returned path ends in a backslash.
std::string FreshFolder(const std::string& name) {
    char temp[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, temp);
    std::string root = std::string(temp) + "suite-tests\\";
    // Fails harmlessly when the root already exists, hence the ignored result.
    CreateDirectoryA(root.c_str(), nullptr);
    std::string folder = root + name + "\\";
    DeleteTree(folder);
    CreateDirectoryA(folder.c_str(), nullptr);
    return folder;
}

// Works depth first, because a directory must be empty before it can be removed. Success is judged
// by the folder being gone at the end, so a folder that never existed also gives true.
bool DeleteTree(const std::string& folder) {
    std::string base = folder;
    if (!base.empty() && base.back() != '\\') base += '\\';
    WIN32_FIND_DATAA found;
    UniqueFind search(FindFirstFileA((base + "*").c_str(), &found));
    if (search) {
        do {
            const std::string name = found.cFileName;
            if (name == "." || name == "..") continue;
            const std::string path = base + name;
            // A read-only attribute would make the deletion fail. The directory test below still
            // uses the attributes captured by the search.
            SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                DeleteTree(path);
            } else {
                DeleteFileA(path.c_str());
            }
        } while (FindNextFileA(search.get(), &found));
    }
    // The open search handle would keep the directory in use, so it is closed before the removal.
    search.reset();
    RemoveDirectoryA(base.c_str());
    return !FolderExists(base);
}

bool WriteBytes(const std::string& path, const std::vector<unsigned char>& bytes) {
    // CREATE_ALWAYS truncates an existing file, so no old tail survives a shorter write.
    UniqueFile file(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                nullptr));
    if (!file) return false;
    DWORD written = 0;
    return WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
           written == bytes.size();
}

bool WriteText(const std::string& path, const std::string& text) {
    return WriteBytes(path, std::vector<unsigned char>(text.begin(), text.end()));
}

bool ReadText(const std::string& path, std::string& text) {
    text.clear();
    // Sharing for writing lets a file be read while another process still has it open for output.
    // Bytes arrive untranslated, which the image reader below relies on.
    UniqueFile file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    char chunk[4096];
    DWORD got = 0;
    while (ReadFile(file.get(), chunk, sizeof chunk, &got, nullptr) && got > 0) text.append(chunk, got);
    return true;
}

bool FileExists(const std::string& path) {
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::string FileText(const std::string& path) {
    std::string text;
    return ReadText(path, text) ? text : "(missing)";
}

std::string SpecialFolder(int code) {
    Win32SystemPort system;
    return system.SpecialFolderPath(code) + "\\";
}

bool FolderExists(const std::string& path) {
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Fills the result step by step: an early return leaves the later fields as constructed, while
// fileSize is set for any file that opens.
ProgramImage ReadProgramImage(const std::string& path) {
    ProgramImage result;
    std::string image;
    if (!ReadText(path, image)) return result;
    result.fileSize = image.size();
    if (image.size() < 0x200 || image.compare(0, 2, "MZ") != 0) return result;
    // The cast prevents sign extension, which would corrupt the combined values for bytes of 0x80
    // and above.
    const auto byteAt = [&](std::size_t offset) { return static_cast<unsigned char>(image[offset]); };
    const std::size_t pe = byteAt(0x3C) | (byteAt(0x3D) << 8) | (byteAt(0x3E) << 16);
    // The furthest header read is pe + 24 + 69, or pe + 0x5D, so this bound covers them all.
    if (pe + 0x60 >= image.size()) return result;
    // The machine of the file header and the subsystem of the optional header.
    result.i386Gui = image.compare(pe, 4, std::string("PE\0\0", 4)) == 0 &&
                     (byteAt(pe + 4) | (byteAt(pe + 5) << 8)) == IMAGE_FILE_MACHINE_I386 &&
                     (byteAt(pe + 24 + 68) | (byteAt(pe + 24 + 69) << 8)) == IMAGE_SUBSYSTEM_WINDOWS_GUI;

    // Mapping as a data file gives access to resources without running the program's code.
    UniqueModule module(LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
    if (!module) return result;
    HRSRC resource = FindResourceA(module.get(), MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24));  // RT_MANIFEST
    if (resource == nullptr) return result;
    const char* manifest = static_cast<const char*>(LockResource(LoadResource(module.get(), resource)));
    // The resource memory belongs to the mapped module, so the text is copied before the module is
    // released on return.
    if (manifest != nullptr) result.manifest.assign(manifest, SizeofResource(module.get(), resource));
    return result;
}

namespace {

std::string UnixName(const std::string& path) {
    using UnixNameFn = char*(CDECL*)(LPCWSTR);
    auto unixName = reinterpret_cast<UnixNameFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
    // The export exists under Wine; on Windows itself the lookup fails and the name is empty.
    if (unixName == nullptr) return std::string();
    std::wstring wide(path.begin(), path.end());
    char* name = unixName(wide.c_str());
    std::string result = name != nullptr ? name : "";
    HeapFree(GetProcessHeap(), 0, name);
    return result;
}

// A program of the Linux side gives no handle that tells its end: its effect
// is polled for.
template <typename Condition>
bool WaitFor(Condition condition) {
    // 250 rounds of 20 ms give up after about five seconds.
    for (int i = 0; i < 250; ++i) {
        if (condition()) return true;
        Sleep(20);
    }
    return false;
}

}  // namespace

bool MakeUnixLink(const std::string& target, const std::string& link) {
    // The link does not exist yet, so its folder is translated and the last path part appended.
    const std::string folder = link.substr(0, link.rfind('\\'));
    const std::string unixLink = UnixName(folder) + "/" + link.substr(link.rfind('\\') + 1);
    if (!StartUnixProgram("Z:\\bin\\ln -s \"" + UnixName(target) + "\" \"" + unixLink + "\"")) return false;
    // Tests attributes directly, so that a link to a folder counts as well as one to a file.
    return WaitFor([&] { return GetFileAttributesA(link.c_str()) != INVALID_FILE_ATTRIBUTES; });
}

bool StartUnixChmod(const std::string& mode, const std::string& path) {
    return StartUnixProgram("Z:\\bin\\chmod " + mode + " \"" + UnixName(path) + "\"");
}

void RemoveUnixLink(const std::string& link) {
    if (GetFileAttributesA(link.c_str()) == INVALID_FILE_ATTRIBUTES) return;
    if (!StartUnixProgram("Z:\\bin\\rm -f \"" + UnixName(link) + "\"")) return;
    WaitFor([&] { return GetFileAttributesA(link.c_str()) == INVALID_FILE_ATTRIBUTES; });
}

namespace {

// The prefix's folder of drive letters, where each letter is a link: the
// Linux name of C:\ is that folder's "c:".
std::string DriveLink(char letter) {
    const std::string drive = UnixName("C:\\");
    const std::size_t end = drive.rfind("/c:");
    if (end == std::string::npos) return std::string();
    return drive.substr(0, end + 1) + static_cast<char>(letter | 0x20) + ":";
}

std::string DriveRoot(char letter) { return std::string(1, letter) + ":\\"; }

}  // namespace

bool MakeDriveAlias(char letter, const std::string& folder) {
    const std::string link = DriveLink(letter);
    const std::string target = UnixName(folder);
    if (link.empty() || target.empty()) return false;
    if (!StartUnixProgram("Z:\\bin\\ln -sfn \"" + target + "\" \"" + link + "\"")) return false;
    return WaitFor([&] { return GetFileAttributesA(DriveRoot(letter).c_str()) != INVALID_FILE_ATTRIBUTES; });
}

void RemoveDriveAlias(char letter) {
    const std::string link = DriveLink(letter);
    if (link.empty() || !StartUnixProgram("Z:\\bin\\rm -f \"" + link + "\"")) return;
    WaitFor([&] { return GetFileAttributesA(DriveRoot(letter).c_str()) == INVALID_FILE_ATTRIBUTES; });
}

// True means the program was started, not that it finished or succeeded; callers must wait for its
// effect.
bool StartUnixProgram(const std::string& commandLine) {
    // CreateProcessA takes a writable, null-terminated buffer, hence the copy.
    std::vector<char> line(commandLine.begin(), commandLine.end());
    line.push_back('\0');
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info = {};
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
        return false;
    }
    // Owning both handles closes them on return; the started program keeps running.
    const UniqueHandle thread(info.hThread);
    const UniqueHandle process(info.hProcess);
    return true;
}

bool SetForRemovalAtRestart(const std::string& path) {
    std::vector<char> pending(256 * 1024);
    DWORD size = static_cast<DWORD>(pending.size());
    UniqueHkey sessionManager;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "System\\CurrentControlSet\\Control\\Session Manager", 0, KEY_READ,
                      sessionManager.put()) != ERROR_SUCCESS) {
        return false;
    }
    if (RegQueryValueExA(sessionManager.get(), "PendingFileRenameOperations", nullptr, nullptr,
                         reinterpret_cast<BYTE*>(pending.data()), &size) != ERROR_SUCCESS) {
        return false;
    }
    auto lower = [](std::string text) {
        for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return text;
    };
    // Pairs of names, each ending in a zero: the path after "\??\", then its new name.
    const std::string wanted = lower("\\??\\" + path);
    const std::string names(pending.data(), size);
    for (std::size_t start = 0; start < names.size();) {
        std::size_t end = names.find('\0', start);
        if (end == std::string::npos) end = names.size();
        if (lower(names.substr(start, end - start)) == wanted) return true;
        start = end + 1;
    }
    return false;
}

}  // namespace suite::driver
