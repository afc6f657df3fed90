#pragma once
// Files and folders for the tests under Wine: a fresh folder per test, the
// programs of the build, and whole-file reads and writes.

#include <string>
#include <vector>

namespace suite::driver {

// The suite's program of that name in the build's bin folder.
std::string ProgramPath(const std::string& name);
// A file beside the running test program (the test programs of the build).
std::string TestProgramPath(const std::string& name);
// An empty folder of that name under the temporary folder, with a trailing backslash.
std::string FreshFolder(const std::string& name);
// Removes a folder and everything in it; true when it is gone.
bool DeleteTree(const std::string& folder);
bool WriteBytes(const std::string& path, const std::vector<unsigned char>& bytes);
bool WriteText(const std::string& path, const std::string& text);
// The whole file; false when it cannot be read.
bool ReadText(const std::string& path, std::string& text);
// The whole file, or "(missing)" when it cannot be read.
std::string FileText(const std::string& path);
// A special folder of the shell (CSIDL_...) with a trailing backslash.
std::string SpecialFolder(int code);

// Runs setupbuild.exe of the build in folder with its output in a file; its
// exit code (-1 when it did not end in two minutes), and the output in
// `output`.
long RunSetupBuild(const std::string& arguments, const std::string& folder, std::string& output);

// What a program's file says of itself: a 32-bit x86 GUI program, and the
// text of its application manifest ("" when it has none).
struct ProgramImage {
    std::size_t fileSize = 0;
    bool i386Gui = false;
    std::string manifest;
};
ProgramImage ReadProgramImage(const std::string& path);
bool FileExists(const std::string& path);

// Starts a program of the Linux side, named by its path on Z: (Wine splits
// the command line by the Windows rules); true once it is started. Wine gives
// no handle that tells when such a program has ended.
bool StartUnixProgram(const std::string& commandLine);

// A symbolic link made on the Linux side of the prefix, which Wine shows with
// the reparse-point mark, as Windows shows a junction or a symbolic link;
// true once the link is there. RemoveUnixLink removes it without its target.
bool MakeUnixLink(const std::string& target, const std::string& link);
void RemoveUnixLink(const std::string& link);
bool FolderExists(const std::string& path);
// Starts chmod on the Linux side for the path (Wine reads a file's rights
// from its Unix mode); the change is there once the caller sees it.
bool StartUnixChmod(const std::string& mode, const std::string& path);

// A drive letter made a second name of a folder (a link in the prefix's
// dosdevices folder), as a substituted drive is on Windows; true once the
// system reaches the folder through it. RemoveDriveAlias takes it away again.
bool MakeDriveAlias(char letter, const std::string& folder);
void RemoveDriveAlias(char letter);

// Whether the system is to delete the file or folder at the next restart:
// one of the names of its pending operations is the path's, letter case aside.
bool SetForRemovalAtRestart(const std::string& path);

}  // namespace suite::driver
