/*
 * Pins down the text form of the uninstall log from both sides: writing it, reading it back,
 * naming its file and judging whether a stored log is complete. Sample values go through the
 * writer and then the parser, which ties both to one layout of nine header lines, a file section
 * and a folder section, each section closed by an empty line. The parser forgives a short log and
 * fills in empty values, while the form check tells how a log falls short. Path rules are tested
 * beside it, because the form check also refuses a log that lists something other than a plain
 * path.
 */
#include "common/path_names.h"
#include "common/uninstall_log.h"

#include <gtest/gtest.h>

namespace suite {
namespace {

// Each field gets a different text, so two header lines swapped by the writer or the parser show
// up as a mismatch. The confirm text keeps its %1 because the writer must store the placeholder
// unfilled.
UninstallLog SampleLog() {
    UninstallLog log;
    log.productName = "Tool";
    log.confirmText = "Remove %1?";
    log.closeText = "Close";
    log.folderQuestion = "Delete folder?";
    log.uninstallProgram = "C:\\Tool\\bye.exe";
    log.uninstallParameters = "/quiet";
    log.askFoldersText = "Ask";
    log.yesText = "Yes";
    log.noText = "No";
    log.files = {"C:\\Tool\\a.txt", "C:\\Tool\\UnInstall.exe", "C:\\Tool\\UnInstall.inf"};
    log.folders = {"C:\\Tool\\sub", "C:\\Tool"};
    return log;
}

TEST(UninstallLogFormat, EveryLineEndsWithCrLfAndBothSectionsEndWithAnEmptyLine) {
    EXPECT_EQ(FormatUninstallLog(SampleLog()),
              "Tool\r\nRemove %1?\r\nClose\r\nDelete folder?\r\nC:\\Tool\\bye.exe\r\n/quiet\r\nAsk\r\nYes\r\nNo\r\n"
              "C:\\Tool\\a.txt\r\nC:\\Tool\\UnInstall.exe\r\nC:\\Tool\\UnInstall.inf\r\n\r\n"
              "C:\\Tool\\sub\r\nC:\\Tool\r\n\r\n");
    // Nine empty header lines and the two empty lines that close the sections.
    std::string empty;
    for (int i = 0; i < 11; ++i) empty += "\r\n";
    EXPECT_EQ(FormatUninstallLog(UninstallLog{}), empty);
}

TEST(UninstallLogFormat, ReadingWhatWasWrittenGivesTheSameLogWithLineTwoCompleted) {
    UninstallLog read = ParseUninstallLog(FormatUninstallLog(SampleLog()), true);
    UninstallLog expected = SampleLog();
    // Line two is the one value that changes on the way: the parser puts line one, "Tool", in
    // place of %1. Writing the parsed log again would therefore store the finished sentence, not
    // the placeholder.
    expected.confirmText = "Remove Tool?";
    EXPECT_EQ(read.productName, expected.productName);
    EXPECT_EQ(read.confirmText, expected.confirmText);
    EXPECT_EQ(read.closeText, expected.closeText);
    EXPECT_EQ(read.folderQuestion, expected.folderQuestion);
    EXPECT_EQ(read.uninstallProgram, expected.uninstallProgram);
    EXPECT_EQ(read.uninstallParameters, expected.uninstallParameters);
    EXPECT_EQ(read.askFoldersText, expected.askFoldersText);
    EXPECT_EQ(read.yesText, expected.yesText);
    EXPECT_EQ(read.noText, expected.noText);
    EXPECT_EQ(read.files, expected.files);
    EXPECT_EQ(read.folders, expected.folders);
}

TEST(UninstallLogReader, LineEndsAreCrLfCrLfOrNulAndTheEndGivesEmptyLines) {
    // The explicit length keeps the NUL after "d" from cutting the string short. It counts 14
    // written characters plus the literal's own closing NUL, so "f" is ended by a NUL too.
    const std::string bytes("a\r\nb\rc\nd\0e\r\r\nf", 15);
    LogLineReader reader(bytes);
    // After "e" the first CR ends that line and the following CR LF ends an empty one, hence the
    // "" before "f". The last two values are read past the end, where the reader keeps answering
    // with empty lines.
    for (const char* expected : {"a", "b", "c", "d", "e", "", "f", "", ""}) {
        EXPECT_EQ(reader.NextLine(), expected);
    }
    EXPECT_TRUE(reader.AtEnd());
}

// A value holds a line end exactly when the reader would split it.
TEST(UninstallLogReader, AValueHoldsALineEndWhenTheReaderWouldSplitIt) {
    // The bytes 85 and A0 are a line break and a space in some character sets; here they check
    // that both functions agree on bytes above 7F.
    for (const std::string& value : {std::string("a\rb"), std::string("a\nb"), std::string("a\0b", 3), std::string("\n"),
                                    std::string("a b\t"), std::string(""), std::string("\x85\xA0")}) {
        LogLineReader reader(value);
        // No fixed answer is listed: the first line read differs from the value exactly when
        // something in it was taken as a line end. For "a\rb" the reader gives "a", so the answer
        // must be true.
        EXPECT_EQ(HoldsLogLineEnd(value), reader.NextLine() != value) << value;
    }
}

TEST(UninstallLogReader, HeaderKeepsSpacesAndOnlyLineTwoGetsTheProductName) {
    const UninstallLog log = ParseUninstallLog(
        " P \r\n%1 and %1, %%1 %2\r\n%1\r\n%1\r\n  prog  \r\n\r\n%1\r\n\r\n\r\n", false);
    EXPECT_EQ(log.productName, " P ");
    // The product name goes in with its spaces. In "%%1" the first percent sign stays and the "%1"
    // after it is replaced, giving "% P "; "%2" is no placeholder and stays.
    EXPECT_EQ(log.confirmText, " P  and  P , % P  %2");
    EXPECT_EQ(log.closeText, "%1");
    EXPECT_EQ(log.folderQuestion, "%1");
    EXPECT_EQ(log.uninstallProgram, "  prog  ");
    EXPECT_EQ(log.askFoldersText, "%1");
}

TEST(UninstallLogReader, ReplacedTextIsNotScannedAgain) {
    // The product name itself contains %1. Both placeholders of line two become "%1x", and the
    // search must go on behind the inserted text, or it would find its own insertion again and
    // again.
    EXPECT_EQ(ParseUninstallLog("%1x\r\n%1%1\r\n", false).confirmText, "%1x%1x");
    EXPECT_EQ(ReplaceAll("%%11", "%1", "%1"), "%%11");
}

TEST(UninstallLogReader, ListLinesAreTrimmedAndAnEmptyOrBlankLineEndsTheSection) {
    // One name and eight empty lines make up the nine header lines, so whatever is appended starts
    // the file section. Empty lines inside the header do not end anything.
    const std::string header = "P\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n";
    const UninstallLog log =
        ParseUninstallLog(header + "  C:\\a b.txt  \r\nC:\\c\r\n   \r\nC:\\F1 \r\n\r\nC:\\ignored\r\n", true);
    EXPECT_EQ(log.files, (std::vector<std::string>{"C:\\a b.txt", "C:\\c"}));
    EXPECT_EQ(log.folders, (std::vector<std::string>{"C:\\F1"}));
}

TEST(UninstallLogReader, WithoutListsTheSectionsAreNotRead) {
    const UninstallLog log = ParseUninstallLog(FormatUninstallLog(SampleLog()), false);
    EXPECT_TRUE(log.files.empty());
    EXPECT_TRUE(log.folders.empty());
    EXPECT_EQ(log.noText, "No");
}

TEST(UninstallLogReader, ALogThatEndsEarlyGivesEmptyValuesAndEmptyLists) {
    struct Case {
        std::string bytes;
        std::string productName;
        std::string yesText;
        std::vector<std::string> files;
        std::vector<std::string> folders;
    };
    // Line eight is "Y", the value checked as yesText, so a header read one line off is noticed.
    const std::string header = "P\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\nY\r\nN\r\n";
    // A last line without a line end still counts, as "P" and "C:\f" show. In the last case the
    // file section is closed at once, and the path after it must land in the folders.
    const Case cases[] = {
        {"", "", "", {}, {}},
        {"P", "P", "", {}, {}},
        {"P\r\n2\r\n3", "P", "", {}, {}},
        {header, "P", "Y", {}, {}},
        {header + "C:\\f", "P", "Y", {"C:\\f"}, {}},
        {header + "C:\\f\r\n\r\nC:\\d", "P", "Y", {"C:\\f"}, {"C:\\d"}},
        {header + "\r\nC:\\d\r\n", "P", "Y", {}, {"C:\\d"}},
    };
    for (const Case& c : cases) {
        const UninstallLog log = ParseUninstallLog(c.bytes, true);
        EXPECT_EQ(log.productName, c.productName) << c.bytes;
        EXPECT_EQ(log.yesText, c.yesText) << c.bytes;
        EXPECT_EQ(log.files, c.files) << c.bytes;
        EXPECT_EQ(log.folders, c.folders) << c.bytes;
    }
}

TEST(UninstallLogName, IsTheOwnNameLessThreeCharactersThenInf) {
    // Three characters are cut whatever they are, and the dot survives because it stands before
    // them. Names shorter than three characters leave nothing, so the result is just "INF".
    const std::pair<const char*, const char*> cases[] = {
        {"UnInstall.exe", "UnInstall.INF"},
        {"UnInstall1.exe", "UnInstall1.INF"},
        {"UNINST~1.EXE", "UNINST~1.INF"},
        {"ab", "INF"},
        {"", "INF"},
    };
    for (const auto& [own, log] : cases) EXPECT_EQ(UninstallLogName(own), log) << own;
}

}  // namespace
}  // namespace suite

namespace suite {
namespace {

TEST(PlainPaths, OnlyAbsolutePathsOfTheInstallersFormPass) {
    // A drive or a share alone is refused; a name must follow it. Device names count in any letter
    // case and also with an extension or a space before the dot, but COM10 and console are
    // ordinary names. Names ending in a dot or space are refused because Win32 drops those
    // endings, which would make two spellings mean one file.
    const std::pair<const char*, bool> cases[] = {
        {"C:\\Program Files\\Demo\\a.txt", true}, {"c:\\x", true}, {"\\\\server\\share\\x\\y.dll", true},
        {"C:", false}, {"C:\\", false}, {"C:\\\\", false}, {"C:\\x\\", false}, {"C:x", false},
        {"\\x", false}, {"x\\y", false}, {"", false}, {"\\\\?\\C:\\x", false}, {"\\??\\C:\\x", false},
        {"\\\\.\\C:\\x", false}, {"\\\\server\\share", false}, {"\\\\server\\share\\", false},
        {"C:\\x\\..\\Windows", false}, {"C:\\x\\.\\y", false}, {"C:\\x\\\\y", false},
        {"C:\\x\\NUL", false}, {"C:\\x\\con.txt", false}, {"C:\\x\\COM0", false}, {"C:\\x\\lpt\xb9", false},
        {"C:\\x\\CONOUT$", false}, {"C:\\x\\conin$.log", false}, {"C:\\x\\AUX .y", false},
        {"C:\\x\\CLOCK$", false}, {"C:\\x\\keybd$.sys", false}, {"C:\\Clock$\\x", false},
        {"C:\\x\\COM10", true}, {"C:\\x\\console", true}, {"C:\\x\\clock", true},
        {"C:\\x\\a.txt:stream", false}, {"C:\\x\\a.", false}, {"C:\\x\\a ", false}, {"C:\\x/y", false},
        {"C:\\x\\a*b", false}, {"C:\\x\\a\tb", false}, {"1:\\x", false},
    };
    for (const auto& [path, plain] : cases) EXPECT_EQ(IsPlainAbsolutePath(path), plain) << path;
}

// Gives nine finished header lines, the least the form check needs before it looks at the
// sections.
std::string Header() {
    std::string text;
    for (int i = 1; i <= 9; ++i) text += "h" + std::to_string(i) + "\r\n";
    return text;
}

TEST(UninstallLogForm, OnlyAWholeLogWithPlainPathsPasses) {
    const std::string files = "C:\\P\\a.txt\r\nC:\\P\\UnInstall.exe\r\n\r\n";
    const std::string folders = "C:\\P\\sub\r\nC:\\P\\r\n\r\n";
    // Where the parser would return a shortened list, the form check has to name the section left
    // open. Two empty sections are still whole, but a missing closing line is not, even when the
    // last path has its line end.
    const std::pair<std::string, LogForm> cases[] = {
        {Header() + files + folders, LogForm::Whole},
        {Header() + "\r\n\r\n", LogForm::Whole},
        {"", LogForm::HeaderCut},
        {"h1\r\nh2\r\n", LogForm::HeaderCut},
        {Header(), LogForm::FileSectionOpen},
        {Header() + "C:\\P\\a.txt\r\n", LogForm::FileSectionOpen},
        {Header() + "C:\\P\\a.txt", LogForm::FileSectionOpen},
        {Header() + files, LogForm::FolderSectionOpen},
        {Header() + files + "C:\\P\\sub\r\n", LogForm::FolderSectionOpen},
        {Header() + files + folders + "C:\\Windows\r\n", LogForm::TextAfterFolders},
        // A line of spaces ends the file section early; what follows is more than the log holds.
        {Header() + "C:\\P\\a.txt\r\n   \r\nC:\\P\\b.txt\r\n\r\nC:\\P\r\n\r\n", LogForm::TextAfterFolders},
        {Header() + "C:\r\n\r\n\r\n", LogForm::NotAPlainPath},
        {Header() + files + "C:\\P\\..\\..\r\n\r\n", LogForm::NotAPlainPath},
        {Header() + "junk\r\n\r\n\r\n", LogForm::NotAPlainPath},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(CheckUninstallLogForm(cases[i].first), cases[i].second) << i;
    }
    // The log of every installation, as the installer formats it, is whole.
    UninstallLog log;
    // The header fields left unset are written as empty lines, so the header still has its nine
    // lines and passes.
    log.productName = "Demo";
    log.files = {"C:\\P\\a.txt", "C:\\P\\UnInstall.inf"};
    log.folders = {"C:\\P"};
    EXPECT_EQ(CheckUninstallLogForm(FormatUninstallLog(log)), LogForm::Whole);
}

}  // namespace
}  // namespace suite
