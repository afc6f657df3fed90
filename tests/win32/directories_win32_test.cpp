// Directory resolution and temporary names on the real system.

#include <windows.h>

#include <gtest/gtest.h>

#include "common/directories.h"
#include "common/path_names.h"
#include "common/registry.h"
#include "common/win32/unique_handle.h"
#include "common/win32/win32_file_system.h"
#include "common/win32/win32_system.h"
#include "setup/macros.h"
#include "tests/support/test_files.h"

namespace suite {
namespace {

// Lies below HKEY_CLASSES_ROOT. The commands that the directory lookup reads are stored further
// down, under shell, the verb and command.
constexpr const char* PureBasicKeyRoot = "Applications\\PureBasic.exe";

std::string WithSlash(std::string path) { return WithTrailingBackslash(path); }

// Works on the real registry. The program's key is removed before each test, so that an existing
// registration cannot decide the result, and again afterwards. Running these tests therefore also
// deletes a genuine registration on the machine.
class RealDirectories : public ::testing::Test {
protected:
    void SetUp() override { RemovePureBasicRegistration(); }
    void TearDown() override { RemovePureBasicRegistration(); }

    static void RemovePureBasicRegistration() {
        Win32RegistryPort port;
        // The result is not looked at, because the key is often absent and that is just as good.
        RegistryDeleteKeyTree(port, HkeyClassesRoot, PureBasicKeyRoot, "");
    }
    static void RegisterVerb(const char* verb, const char* command) {
        const std::string path = std::string(PureBasicKeyRoot) + "\\shell\\" + verb + "\\command";
        UniqueHkey key;
        // Creates the missing keys along the path too. A failed assertion here leaves this helper
        // but not the calling test, which then fails on its own checks.
        ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key.put(),
                                  nullptr), ERROR_SUCCESS);
        // The null name writes the key's default value, which is where a shell command is kept.
        // The size includes the terminating NUL, as the registry expects for text.
        RegSetValueExA(key.get(), nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(command),
                       static_cast<DWORD>(strlen(command) + 1));
    }

    Win32SystemPort system;
};

TEST_F(RealDirectories, SystemFoldersEndInOneBackslash) {
    char buffer[MAX_PATH];
    GetWindowsDirectoryA(buffer, MAX_PATH);
    EXPECT_EQ(ResolveDirectory(system, DirWindows), WithSlash(buffer));
    GetSystemDirectoryA(buffer, MAX_PATH);
    EXPECT_EQ(ResolveDirectory(system, DirSystem), WithSlash(buffer));
    GetCurrentDirectoryA(MAX_PATH, buffer);
    EXPECT_EQ(ResolveDirectory(system, DirCurrent), WithSlash(buffer));
    // Windows returns the temporary folder with its backslash, unlike the three folders before it,
    // so it is compared without WithSlash.
    GetTempPathA(MAX_PATH, buffer);
    EXPECT_EQ(ResolveDirectory(system, DirTemp), buffer) << "already ends in a backslash";

    for (DirectoryCode code : {DirWindows, DirSystem, DirTemp, DirProgramFiles, ShellDesktop, ShellPrograms,
                               ShellAppData, DirQuickLaunch}) {
        const std::string folder = ResolveDirectory(system, code);
        // Four characters rule out a bare drive root such as "C:\\". The check stops the test,
        // since the lines below index into the text from its end.
        ASSERT_GE(folder.size(), 4u) << code;
        EXPECT_EQ(folder.back(), '\\') << code;
        EXPECT_NE(folder[folder.size() - 2], '\\') << code;
    }
    EXPECT_EQ(ResolveDirectory(system, DirQuickLaunch),
              ResolveDirectory(system, ShellAppData) + "Microsoft\\Internet Explorer\\Quick Launch\\");
    EXPECT_EQ(ResolveDirectory(system, -12345), "") << "no such shell folder";
}

TEST_F(RealDirectories, ProgramFilesComesFromTheRegistry) {
    UniqueHkey key;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, CurrentVersionKey, 0, KEY_READ, key.put()), ERROR_SUCCESS);
    // Filled with zeros because the registry does not promise that stored text ends in a NUL.
    char value[MAX_PATH] = {};
    DWORD size = sizeof value;
    ASSERT_EQ(RegQueryValueExA(key.get(), ProgramFilesValue, nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(ResolveDirectory(system, DirProgramFiles), WithSlash(value));
}

TEST_F(RealDirectories, RegisteredShellVerbsGiveTheProgramFolders) {
    // The folder is cut out of the quoted command: the opening quote goes, and so does everything
    // after the last backslash of the program path. The open verb leads to one program and the
    // edit verb to the other, so the two use different drives to expose a mix-up.
    RegisterVerb("open", "\"C:\\Tools\\PB\\PureBasic.exe\" \"%1\"");
    RegisterVerb("edit", "\"D:\\Editors\\Mirto\\Mirto.exe\" \"%1\"");
    EXPECT_EQ(ResolveDirectory(system, DirPureBasic), "C:\\Tools\\PB\\");
    EXPECT_EQ(ResolveDirectory(system, DirMirto), "D:\\Editors\\Mirto\\");
    // Registered folders take precedence over the default below Program Files.
    const BaseDirectories found = ResolveBaseDirectories(system, nullptr);
    EXPECT_EQ(found.pureBasicDir, "C:\\Tools\\PB\\");
    EXPECT_EQ(found.mirtoDir, "D:\\Editors\\Mirto\\");
}

TEST_F(RealDirectories, MissingOrShortVerbsFallBackToProgramFiles) {
    // This command has neither quotes nor a folder, and the open verb is not registered at all.
    // Both count as not found.
    RegisterVerb("edit", "x.exe");
    const std::string programFiles = ResolveDirectory(system, DirProgramFiles);
    // ResolveDirectory reports a missing program as empty text. The fallback is added one level
    // higher, in ResolveBaseDirectories, so callers of the lower function have to handle the empty
    // case themselves.
    EXPECT_EQ(ResolveDirectory(system, DirPureBasic), "");
    EXPECT_EQ(ResolveDirectory(system, DirMirto), "");
    const BaseDirectories found = ResolveBaseDirectories(system, "D:\\setup");
    EXPECT_EQ(found.pureBasicDir, programFiles + "PureBasic\\");
    EXPECT_EQ(found.mirtoDir, programFiles + "Mirto\\");
    // The given current folder is passed through as it is, without a trailing backslash.
    EXPECT_EQ(found.currentDir, "D:\\setup");
}

TEST_F(RealDirectories, TempNamesAreRealFilesAndFolders) {
    const std::string temp = ResolveDirectory(system, DirTemp);
    // The name belongs to a file that now exists on disk, so whoever asks for it also has to
    // delete it.
    const std::string name = CreateTempName(system);
    ASSERT_FALSE(name.empty());
    // Finding the text at position 0 means that the name begins with the temporary folder and
    // "~PB".
    EXPECT_EQ(name.rfind(temp + "~PB", 0), 0u) << name;
    std::string extension = name.substr(name.size() - 4);
    CharUpperBuffA(&extension[0], 4);  // Wine writes it in lower case
    EXPECT_EQ(extension, ".TMP");
    EXPECT_TRUE(driver::FileExists(name));
    DeleteFileA(name.c_str());

    Win32FileSystemPort files;
    const std::string folder = CreateTempDirectory(system, files);
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '\\');
    EXPECT_TRUE(driver::FolderExists(folder));
    // The same name without its backslash must not be a file, so no file is left in the place
    // where the folder was wanted.
    EXPECT_FALSE(driver::FileExists(folder.substr(0, folder.size() - 1)));
    // Removes an empty folder only, which is enough as nothing was put into it.
    RemoveDirectoryA(folder.c_str());
}

}  // namespace
}  // namespace suite
