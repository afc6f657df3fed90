/*
 * Checks how folder codes, registered shell commands and directory placeholders turn into paths,
 * and how temporary files and folders get their names. Each test builds its own fake system, fills
 * in the folders, registry values or failures it needs, and compares the returned text. The
 * temporary folder tests join the fake system to a fake disk, because making such a folder first
 * reserves a file name and then replaces that file with a folder.
 */
#include "common/directories.h"

#include <gtest/gtest.h>

#include "tests/unit/fake_file_system.h"
#include "tests/unit/fake_system.h"

namespace suite {
namespace {

using test::FakeSystem;

constexpr std::uint32_t NtVersion = 0x0A280105;     // build 2600: bits 16 to 23 hold 0x28
constexpr std::uint32_t OldFamilyVersion = 0xC0000A04;
constexpr const char* NtOpenKey = "Applications\\PureBasic.exe\\shell\\open\\command";
constexpr const char* OldOpenKey = "Software\\Classes\\PureBasic.exe\\shell\\open\\command";

// Eight characters are the least a command needs, and the first one is skipped as if it were the
// opening quote. The folder then runs up to the last backslash before the next quote, or comes out
// empty when there is none.
TEST(ShellCommand, FolderOfTheRegisteredProgram) {
    const std::pair<const char*, const char*> cases[] = {
        {"\"C:\\Tools\\PB\\PureBasic.exe\" \"%1\"", "C:\\Tools\\PB\\"},
        {"\"C:\\PureBasic.exe\" \"%1\"", "C:\\"},
        {"C:\\Tools\\PureBasic.exe \"%1\"", ":\\Tools\\"},  // no quote: the drive letter is lost
        {"\"\"C:\\Q\\PB.exe\" \"%1\"", "C:\\Q\\"},          // one more leading quote is skipped
        {"\"C:\\A\"B\\PB.exe\" \"%1\"", "C:\\A"},          // cut at the first quote
        {"\"PureBasic.exe\" \"%1\"", ""},                  // no backslash
        {"1234567", ""},                                   // shorter than eight characters
        {"", ""},
    };
    for (const auto& [command, folder] : cases) EXPECT_EQ(FolderOfShellCommand(command), folder) << command;
}

TEST(ResolveDirectory, SystemQueriesGetATrailingBackslash) {
    FakeSystem system;
    // This path already ends in a backslash and must not gain a second one, while the desktop and
    // program folders below are stored without one and must gain it.
    system.tempPath = "C:\\TEMP\\";
    system.specialFolders[ShellDesktop] = "C:\\Users\\u\\Desktop";
    system.specialFolders[ShellAppData] = "C:\\Users\\u\\AppData";
    system.specialFolders[-9] = "C:\\Odd";
    system.registry.AddString(HkeyLocalMachine, CurrentVersionKey, ProgramFilesValue, "C:\\Program Files");
    const std::pair<DirectoryCode, const char*> cases[] = {
        {DirCurrent, "C:\\Work\\"},
        {DirSystem, "C:\\WINDOWS\\system32\\"},
        {DirWindows, "C:\\WINDOWS\\"},
        {DirTemp, "C:\\TEMP\\"},
        {DirQuickLaunch, "C:\\Users\\u\\AppData\\Microsoft\\Internet Explorer\\Quick Launch\\"},
        {DirProgramFiles, "C:\\Program Files\\"},
        {ShellDesktop, "C:\\Users\\u\\Desktop\\"},
        {ShellPrograms, ""},   // a failing shell query
        {-9, "C:\\Odd\\"},     // any other code goes to the shell
    };
    for (const auto& [code, expected] : cases) EXPECT_EQ(ResolveDirectory(system, code), expected) << code;
}

TEST(ResolveDirectory, FailuresGiveEmptyOrTheRelativeQuickLaunchSuffix) {
    FakeSystem system;
    system.currentDirectory = "";
    EXPECT_EQ(ResolveDirectory(system, DirCurrent), "");
    EXPECT_EQ(ResolveDirectory(system, DirProgramFiles), "");
    EXPECT_EQ(ResolveDirectory(system, DirPureBasic), "");
    // With no application data folder registered, the base is empty and the fixed suffix comes
    // back alone, so a caller can't take a non-empty result as proof of success here.
    EXPECT_EQ(ResolveDirectory(system, DirQuickLaunch), QuickLaunchSuffix);
}

TEST(ResolveDirectory, ShellVerbKeyDependsOnTheSystemFamily) {
    FakeSystem system;
    // The three programs lie in three different folders, so each result shows which key was read.
    system.registry.AddString(HkeyClassesRoot, NtOpenKey, "", "\"C:\\Tools\\PB\\PureBasic.exe\" \"%1\"");
    system.registry.AddString(HkeyClassesRoot, "Applications\\PureBasic.exe\\shell\\edit\\command", "",
                              "\"D:\\Mirto\\Mirto.exe\" \"%1\"");
    system.registry.AddString(HkeyLocalMachine, OldOpenKey, "", "\"E:\\Old\\PureBasic.exe\" \"%1\"");

    system.version = NtVersion;
    EXPECT_EQ(ResolveDirectory(system, DirPureBasic), "C:\\Tools\\PB\\");
    EXPECT_EQ(ResolveDirectory(system, DirMirto), "D:\\Mirto\\");
    system.version = OldFamilyVersion;
    EXPECT_EQ(ResolveDirectory(system, DirPureBasic), "E:\\Old\\");
    // The edit key registered above is still there, but the older family does not fall back to it.
    EXPECT_EQ(ResolveDirectory(system, DirMirto), "");
    // Every key opened by the four lookups must be closed again, including after the one that
    // finds nothing.
    EXPECT_EQ(system.registry.OpenHandles(), 0u);
}

TEST(ResolveDirectory, ShellVerbReadsAnyValueTypeUpTo260Bytes) {
    FakeSystem system;
    // The explicit length of 26 takes in the 25 characters of the command and the zero byte after
    // them, which a plain C string conversion would leave out.
    system.registry.AddValue(HkeyClassesRoot, NtOpenKey, "", RegExpandString,
                             std::string("\"C:\\X\\PureBasic.exe\" \"%1\"\0", 26));
    EXPECT_EQ(ResolveDirectory(system, DirPureBasic), "C:\\X\\");
    // This makes 4 + 240 + 20 = 264 characters, so 265 bytes with the ending zero, over the limit
    // of 260.
    const std::string longPath = "\"C:\\" + std::string(240, 'p') + "\\PureBasic.exe\" \"%1\"";
    system.registry.AddString(HkeyClassesRoot, NtOpenKey, "", longPath);
    EXPECT_EQ(ResolveDirectory(system, DirPureBasic), "") << longPath.size() + 1 << " bytes do not fit";
}

TEST(TempNames, TempNameAndDirectoryUnderTheTempPath) {
    test::FakeFileSystem disk;
    test::FakeDiskSystem system(disk);
    const std::string name = CreateTempName(system);
    EXPECT_EQ(name, "C:\\TEMP\\~PB1.TMP");
    EXPECT_TRUE(disk.IsFile(name));

    // The name counter belongs to the fake system and runs on from the call above, hence ~PB2.
    const std::string folder = CreateTempDirectory(system, disk);
    EXPECT_EQ(folder, "C:\\TEMP\\~PB2.TMP\\");
    EXPECT_TRUE(disk.IsFolderAt("C:\\TEMP\\~PB2.TMP"));
    EXPECT_FALSE(disk.IsFile("C:\\TEMP\\~PB2.TMP")) << "the reserving file is replaced by the folder";
    EXPECT_EQ(disk.privateFolders, std::vector<std::string>{"C:\\TEMP\\~PB2.TMP"});
}

TEST(TempNames, TempDirectoryTriesAFreshNameWhenTheFolderWasNotMade) {
    test::FakeFileSystem disk;
    test::FakeDiskSystem system(disk);
    // A reserving file that does not go keeps its folder from being made,
    // as a name someone else took meanwhile does.
    for (int n = 1; n <= 2; ++n) disk.RefuseDeletion("C:\\TEMP\\~PB" + std::to_string(n) + ".TMP", 1);
    // Names 1 and 2 each refuse one deletion, so the third name is the first that can become a
    // folder.
    EXPECT_EQ(CreateTempDirectory(system, disk), "C:\\TEMP\\~PB3.TMP\\");
    // The counter now stands at 3, so refusals start at 4. They cover 997 names, and the search
    // must give up within that many tries.
    for (int n = 4; n <= 1000; ++n) disk.RefuseDeletion("C:\\TEMP\\~PB" + std::to_string(n) + ".TMP", 1);
    EXPECT_EQ(CreateTempDirectory(system, disk), "") << "gives up after a bounded number of names";
    system.failTempFiles = true;
    EXPECT_EQ(CreateTempName(system), "");
    EXPECT_EQ(CreateTempDirectory(system, disk), "");
}

// The directory loses its last character before it goes in, which suits paths ending in a
// backslash: "C:\Apps\Tool\" before "\bin" gives a single separator. An empty directory has
// nothing to lose and just removes the placeholder.
TEST(DirectoryMacro, ReplacesEveryOccurrenceIgnoringCase) {
    struct Case {
        const char* text;
        const char* placeholder;
        const char* directory;
        const char* expected;
    };
    const Case cases[] = {
        {"%Install%\\bin", "%Install%", "C:\\Apps\\Tool\\", "C:\\Apps\\Tool\\bin"},
        {"%install%;%INSTALL%;%InStAlL%", "%Install%", "D:\\", "D:;D:;D:"},
        {"%Current%\\a", "%Current%", "D:\\setup", "D:\\setu\\a"},   // one character is always dropped
        {"%Temp%\\x", "%Temp%", "", "\\x"},
        {"no macro", "%Install%", "C:\\", "no macro"},
        {"%Install", "%Install%", "C:\\", "%Install"},
        {"%X%", "%X%", "%X%\\", "%X%"},                               // inserted text is not scanned again
        {"", "%Install%", "C:\\", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReplaceDirectoryMacro(c.text, c.placeholder, c.directory), c.expected) << c.text;
    }
}

}  // namespace
}  // namespace suite
