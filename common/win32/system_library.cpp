#include "common/win32/system_library.h"

namespace suite {

void RestrictDllSearchToSystemDirectory() {
    using SetDefaultDllDirectoriesFn = BOOL(WINAPI*)(DWORD);
    constexpr DWORD SearchSystem32 = 0x00000800;  // LOAD_LIBRARY_SEARCH_SYSTEM32
    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    if (kernel == nullptr) return;
    auto setDirectories =
        reinterpret_cast<SetDefaultDllDirectoriesFn>(reinterpret_cast<void*>(GetProcAddress(kernel, "SetDefaultDllDirectories")));
    if (setDirectories != nullptr) setDirectories(SearchSystem32);
}

HMODULE LoadSystemLibrary(const std::string& name) {
    char folder[MAX_PATH + 1] = {};
    const UINT length = GetSystemDirectoryA(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return nullptr;
    std::string path(folder, length);
    if (path.back() != '\\') path += '\\';
    path += name;
    // With the full path the loader takes this file and no other of that name;
    // the altered search path looks for its own imports beside it, in the
    // system directory, and not in the program's folder.
    return LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

bool PlaySystemSound(const char* sound, DWORD flags) {
    using PlaySoundFn = BOOL(WINAPI*)(LPCSTR, HMODULE, DWORD);
    static HMODULE winmm = LoadSystemLibrary("winmm.dll");
    if (winmm == nullptr) return false;
    auto play = reinterpret_cast<PlaySoundFn>(reinterpret_cast<void*>(GetProcAddress(winmm, "PlaySoundA")));
    return play != nullptr && play(sound, nullptr, flags) != FALSE;
}

}  // namespace suite
