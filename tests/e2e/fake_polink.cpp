// A stand-in for the linker in the link wrapper's tests, copied beside
// LinkWrap.exe as polink.exe. It records its command line and current folder
// in "polink-record.txt" beside itself, prints one line to its standard
// output, waits while "polink-hold" exists there until "polink-release"
// appears, and ends with the number in "polink-exitcode.txt" (0 without it).

#include <windows.h>

#include <cstdlib>
#include <string>

namespace {

std::string OwnFolder() {
    char module[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, module, MAX_PATH);
    std::string folder(module);
    folder.resize(folder.rfind('\\') + 1);
    return folder;
}

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::string ReadAll(const std::string& path) {
    std::string text;
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return text;
    char chunk[256];
    DWORD got = 0;
    while (ReadFile(file, chunk, sizeof chunk, &got, nullptr) && got > 0) text.append(chunk, got);
    CloseHandle(file);
    return text;
}

void WriteAll(const std::string& path, const std::string& text) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(file);
}

}  // namespace

int main() {
    const std::string folder = OwnFolder();
    char current[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, current);
    WriteAll(folder + "polink-record.txt", std::string(GetCommandLineA()) + "\n" + current + "\n");

    const char output[] = "polink stand-in: linking\r\n";
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), output, sizeof output - 1, &written, nullptr);

    if (Exists(folder + "polink-hold")) {
        const DWORD start = GetTickCount();
        while (!Exists(folder + "polink-release") && GetTickCount() - start < 30000) Sleep(20);
    }
    const std::string code = ReadAll(folder + "polink-exitcode.txt");
    ExitProcess(static_cast<UINT>(std::strtoul(code.c_str(), nullptr, 10)));
}
