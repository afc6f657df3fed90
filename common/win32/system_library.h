#pragma once
// Loading the system's own DLLs where a program started from a download
// folder cannot be tricked into loading a planted copy of one.

#include <windows.h>

#include <string>

namespace suite {

// Limits the search of every later LoadLibrary to the system directory, on
// systems that have SetDefaultDllDirectories (found at run time: older ones
// lack it). Call first thing in WinMain.
void RestrictDllSearchToSystemDirectory();

// name, with no folder part, loaded from the system directory by its full
// path; null when the directory is unknown or the library cannot be loaded.
HMODULE LoadSystemLibrary(const std::string& name);

// PlaySoundA of winmm.dll, loaded from the system directory when first
// needed. WINMM.DLL is not one of the system's known DLLs: a static import
// of it would be looked for beside the program first, before WinMain runs.
// False when the library or the call fails.
bool PlaySystemSound(const char* sound, DWORD flags);

}  // namespace suite
