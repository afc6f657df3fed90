/*
 * Runs texts with placeholders through ExpandMacros and checks how ResolveBaseDirectories finds
 * the directories they stand for. Directories are held with a trailing backslash, which expansion
 * drops, so that a text such as %Install%\bin supplies its own. The replacements run one after
 * another over the whole text, so their order shows in the result.
 */
#include "setup/macros.h"

#include <gtest/gtest.h>

#include "tests/unit/fake_system.h"

namespace suite {
namespace {

using test::FakeSystem;

class ExpandMacrosTest : public ::testing::Test {
protected:
    ExpandMacrosTest() {
        system.registry.AddString(HkeyLocalMachine, CurrentVersionKey, ProgramFilesValue, "C:\\Program Files");
        directories.pureBasicDir = "C:\\PB\\";
        directories.mirtoDir = "C:\\Mirto\\";
        directories.currentDir = "E:\\cd\\";
        directories.installDir = "C:\\Apps\\Tool\\";
    }
    std::string Expand(const std::string& text) { return ExpandMacros(text, system, directories, "Deutsch"); }

    FakeSystem system;
    BaseDirectories directories;
};

TEST_F(ExpandMacrosTest, ReplacesEveryPlaceholder) {
    const std::pair<const char*, const char*> cases[] = {
        {"plain text", "plain text"},
        {"%Language%", "Deutsch"},
        {"%Windows%\\a", "C:\\WINDOWS\\a"},
        {"%WindowsSystem%\\a", "C:\\WINDOWS\\system32\\a"},
        {"%PureBasic%\\a", "C:\\PB\\a"},
        {"%Mirto%\\a", "C:\\Mirto\\a"},
        {"%ProgramFiles%\\a", "C:\\Program Files\\a"},
        {"%Install%\\bin", "C:\\Apps\\Tool\\bin"},
        {"%install%|%INSTALL%", "C:\\Apps\\Tool|C:\\Apps\\Tool"},
        {"%Current%\\a", "E:\\cd\\a"},
        {"%Temp%\\setup.exe", "\\setup.exe"},   // no TempDir yet
        {"%'%quoted%'%", "\"quoted\""},
        {"%1 %Other% 100%", "%1 %Other% 100%"},
        {"%'%", "\""},
        {"%'% %'%", "\" \""},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(Expand(text), expected) << text;
}

TEST_F(ExpandMacrosTest, LaterStepsScanWhatEarlierStepsInserted) {
    // The install step runs before the temp step, so the %Temp% it inserts is still replaced:
    // first %Temp%\inst\x, then C:\T\inst\x.
    directories.installDir = "%Temp%\\inst\\";
    directories.tempDir = "C:\\T\\";
    EXPECT_EQ(Expand("%Install%\\x"), "C:\\T\\inst\\x");
    directories.tempDir = "%Install%\\";  // inserted by the last directory step: left as it is
    EXPECT_EQ(Expand("%Temp%"), "%Install%");
    // The quote step comes after the directories, so the %'% left once the backslash is dropped
    // turns into a quotation mark.
    directories.currentDir = "%'%\\";
    EXPECT_EQ(Expand("%Current%"), "\"");
}

TEST_F(ExpandMacrosTest, CurrentDirFromTheCommandLineLosesItsLastCharacter) {
    // Expansion removes one character without looking at it, so a directory given without a final
    // backslash loses a letter.
    directories.currentDir = "D:\\setup";
    EXPECT_EQ(Expand("%Current%\\a"), "D:\\setu\\a");
}

TEST_F(ExpandMacrosTest, SystemDirectoriesAreQueriedOnEveryCall) {
    EXPECT_EQ(Expand("%Windows%"), "C:\\WINDOWS");
    // A value cached by the first call would still give C:\WINDOWS below.
    system.windowsDirectory = "D:\\WIN";
    EXPECT_EQ(Expand("%Windows%"), "D:\\WIN");
}

TEST(BaseDirectories, RegisteredProgramsOrProgramFilesFallbacks) {
    FakeSystem system;
    system.registry.AddString(HkeyLocalMachine, CurrentVersionKey, ProgramFilesValue, "C:\\Program Files");
    // The folder is cut out of the quoted program path, and the "%1" argument after it is ignored.
    // Mirto has no registration here, so its directory falls back to the Program Files value.
    system.registry.AddString(HkeyClassesRoot, "Applications\\PureBasic.exe\\shell\\open\\command", "",
                              "\"C:\\Tools\\PB\\PureBasic.exe\" \"%1\"");
    system.registry.AddString(HkeyClassesRoot, "Applications\\PureBasic.exe\\shell\\edit\\command", "", "short");

    // With no argument the current directory comes from the system. The install and temp
    // directories stay empty until someone sets them.
    BaseDirectories found = ResolveBaseDirectories(system, nullptr);
    EXPECT_EQ(found.pureBasicDir, "C:\\Tools\\PB\\");
    EXPECT_EQ(found.mirtoDir, "C:\\Program Files\\Mirto\\");
    EXPECT_EQ(found.currentDir, "C:\\Work\\");
    EXPECT_EQ(found.installDir, "");
    EXPECT_EQ(found.tempDir, "");

    BaseDirectories fromArgument = ResolveBaseDirectories(system, "D:\\setup");
    EXPECT_EQ(fromArgument.currentDir, "D:\\setup") << "taken exactly as given";
}

}  // namespace
}  // namespace suite
