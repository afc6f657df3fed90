// The link wrapper's rules: how it takes its parameters, the linker's command
// line, "folink.txt", the exit code and the diagnostic transcript, run over
// an in-memory system over the fake disk.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "linkwrap/arguments.h"
#include "linkwrap/diagnostic_layout.h"
#include "linkwrap/extra_arguments.h"
#include "linkwrap/link_wrapper.h"
#include "linkwrap/transcript.h"
#include "tests/unit/fake_file_system.h"

namespace suite::linkwrap {
namespace {

// Runs RunLinkWrap against two fakes and compares what they recorded with literal expected values.
// WrapperRun ties a FakeLinkSystem and a FakeDiagnostic to one event log, so display steps and the
// link can be checked as a single sequence. A test fills the public fields of the fakes, calls
// Start, and then reads the exit code, the log, the linker's command line and the transcript.
// Later tests call the smaller pieces, such as FirstLine, SplitDisplayLines and AppendWithinLimit,
// directly, without a run.
constexpr const char* OwnFolink = "C:\\tools\\folink.txt";

// The steps of a run in the order they happened.
using EventLog = std::vector<std::string>;

// Answers the wrapper from plain public fields, which a test sets before the run, and records what
// the wrapper asked for. It keeps a reference to the log, so the log must outlive it.
class FakeLinkSystem final : public LinkWrapSystem {
public:
    // The wrapper's folder and the folder it is started from differ on purpose: a run that stayed
    // in the caller's folder, or looked there for its files, would give other results.
    explicit FakeLinkSystem(EventLog& log) : log_(log) {
        disk.AddFolder("C:\\tools");
        disk.AddFolder("C:\\caller");
        disk.currentFolder = "C:\\caller";
    }

    std::string commandLine = "LinkWrap.exe";
    std::string executablePath = "C:\\tools\\LinkWrap.exe";
    bool shift = false;
    test::FakeFileSystem disk;
    StandardHandles handles;
    LinkerResult linkerResult{LinkerStatus::Ended, 0};

    std::vector<std::string> linkerCommandLines;
    std::string linkerFolder;
    // Paths of the read attempts, failed ones included, so an empty list proves that no read was
    // even tried.
    std::vector<std::string> reads;

    std::string CommandLine() override { return commandLine; }
    std::string ExecutablePath() override { return executablePath; }
    bool ShiftIsDown() override { return shift; }
    // Succeeds without asking the disk whether the folder exists. "C:\\tools\\" is stored as
    // "C:\\tools", and CurrentFolder gives that form back.
    bool SetCurrentFolder(const std::string& folder) override {
        // As Windows reports it: no trailing backslash.
        disk.currentFolder =
            folder.size() > 1 && folder.back() == '\\' ? folder.substr(0, folder.size() - 1) : folder;
        return true;
    }
    std::string CurrentFolder() override { return disk.currentFolder; }
    PathInfo Examine(const std::string& path) override { return disk.Examine(path); }
    bool ReadFirstLine(const std::string& path, std::string& line) override {
        // Recorded before the checks below, so a refused read leaves a trace too.
        reads.push_back(path);
        // On failure `line` keeps what the caller had in it.
        if (!disk.IsFile(path) || !disk.OpenForReading(path)) return false;
        line = FirstLine(disk.Bytes(path));
        return true;
    }
    bool RemoveFile(const std::string& path) override { return disk.RemoveFile(path); }
    StandardHandles OwnStandardHandles() override { return handles; }
    // Starts nothing: it notes the call and returns the result the test prepared.
    LinkerResult RunLinker(const std::string& line, const std::string& workingFolder) override {
        log_.push_back("link");
        linkerCommandLines.push_back(line);
        linkerFolder = workingFolder;
        return linkerResult;
    }

private:
    EventLog& log_;
};

// Stands in for the diagnostic display. It collects the text and keeps a copy of it at each pause,
// so a test can tell what was visible when the wrapper stopped to wait.
class FakeDiagnostic final : public DiagnosticOutput {
public:
    explicit FakeDiagnostic(EventLog& log) : log_(log) {}

    std::string transcript;
    std::vector<std::string> transcriptAtWait;

    void Open() override { log_.push_back("open"); }
    void AppendText(const std::string& text) override {
        // Neighbouring appends count as one event, so the expected log does not depend on how many
        // pieces the wrapper cuts its text into.
        if (log_.empty() || log_.back() != "append") log_.push_back("append");
        transcript += text;
    }
    void WaitForContinue() override {
        log_.push_back("wait");
        transcriptAtWait.push_back(transcript);
    }
    void Close() override { log_.push_back("close"); }

private:
    EventLog& log_;
};

// The log must stay the first member: members are built in the order they are declared, and both
// fakes take a reference to it. For the same reason, make a new run for each case instead of
// copying one, since a copied fake would still write to the first run's log.
struct WrapperRun {
    EventLog log;
    FakeLinkSystem system{log};
    FakeDiagnostic diagnostic{log};
    std::uint32_t exitCode = 0;

    void Start() { exitCode = RunLinkWrap(system, diagnostic); }
    std::string LinkerCommandLine() const {
        // The replacement text matches no expected command line, so a linker run zero times or
        // twice fails the comparison with a readable message.
        return system.linkerCommandLines.size() == 1 ? system.linkerCommandLines[0] : "(linker not run once)";
    }
};

// Empty text from Next marks the end, so an empty quoted parameter ends the list as well: a.obj ""
// b.obj gives a.obj alone.
std::vector<std::string> AllParameters(const std::string& commandLine) {
    std::vector<std::string> parameters;
    ParameterReader reader(commandLine);
    for (std::string p = reader.Next(); !p.empty(); p = reader.Next()) parameters.push_back(p);
    return parameters;
}

struct ParameterCase {
    const char* commandLine;
    std::vector<std::string> parameters;
};

TEST(LinkWrapParameters, ItemsFollowTheBlankAndQuoteRule) {
    // The first item, the program's name, is skipped. A quote groups text when it opens an item;
    // inside one it is an ordinary character, so /OUT:"my app.exe" splits at its blank into two
    // items that keep their quotes. A closing quote ends the item even with no blank after it, so
    // "a b"c gives two. Tabs do not separate.
    const ParameterCase cases[] = {
        {"LinkWrap.exe", {}},
        {"", {}},
        {"\"C:\\my tools\\LinkWrap.exe\" a.obj", {"a.obj"}},
        {"LinkWrap.exe a.obj \"C:\\my dir\\b.obj\"", {"a.obj", "C:\\my dir\\b.obj"}},
        {"LinkWrap.exe    a.obj     b.obj   ", {"a.obj", "b.obj"}},
        {"LinkWrap.exe /OUT:\"x.exe\"", {"/OUT:\"x.exe\""}},
        {"LinkWrap.exe /OUT:\"my app.exe\"", {"/OUT:\"my", "app.exe\""}},
        {"LinkWrap.exe a\tb c", {"a\tb", "c"}},
        {"LinkWrap.exe \"a b\"c", {"a b", "c"}},
        {"LinkWrap.exe \"open to the end", {"open to the end"}},
        {"LinkWrap.exe a.obj \"\" b.obj", {"a.obj"}},
        {"LinkWrap.exe \"\" a.obj", {}},
    };
    for (const ParameterCase& c : cases) {
        EXPECT_EQ(AllParameters(c.commandLine), c.parameters) << c.commandLine;
    }
}

// Callers may keep asking after the end: the reader stays there and does not start over.
TEST(LinkWrapParameters, EmptyTextAfterTheLastOneAndOnEveryLaterRequest) {
    ParameterReader reader("LinkWrap.exe a.obj");
    EXPECT_EQ(reader.Next(), "a.obj");
    EXPECT_EQ(reader.Next(), "");
    EXPECT_EQ(reader.Next(), "");
}

struct CommandLineCase {
    const char* wrapperCommandLine;
    const char* folink;  // null: no file
    const char* linkerCommandLine;
};

TEST(LinkWrapCommandLine, RebuiltArgumentsAndTheFirstLineOfFolink) {
    // The expected line is "polink.exe ", the parameters joined by single blanks, then the first
    // line of folink.txt with nothing put between. So "lib" after a.obj becomes a.objlib, and "
    // /DEBUG" without parameters follows two blanks. /OUT:"my app.exe" is split into two items and
    // comes out whole because one blank joins them again, while an item that holds a blank gets
    // its quotes back.
    const CommandLineCase cases[] = {
        {"LinkWrap.exe", nullptr, "polink.exe "},
        {"LinkWrap.exe a.obj \"C:\\my dir\\b.obj\"", nullptr, "polink.exe a.obj \"C:\\my dir\\b.obj\""},
        {"LinkWrap.exe /OUT:\"my app.exe\" /DLL", nullptr, "polink.exe /OUT:\"my app.exe\" /DLL"},
        {"LinkWrap.exe   a.obj      b.obj  ", nullptr, "polink.exe a.obj b.obj"},
        {"LinkWrap.exe a.obj \"\" b.obj", nullptr, "polink.exe a.obj"},
        {"LinkWrap.exe a.obj", " /DEBUG /MAP\r\n/WRONG", "polink.exe a.obj /DEBUG /MAP"},
        {"LinkWrap.exe a.obj", "lib\n", "polink.exe a.objlib"},
        {"LinkWrap.exe a.obj", " x.lib", "polink.exe a.obj x.lib"},
        {"LinkWrap.exe a.obj", "\r\n /WRONG", "polink.exe a.obj"},
        {"LinkWrap.exe", " /DEBUG", "polink.exe  /DEBUG"},
    };
    for (const CommandLineCase& c : cases) {
        WrapperRun run;
        run.system.commandLine = c.wrapperCommandLine;
        if (c.folink) run.system.disk.AddFile(OwnFolink, c.folink);
        run.Start();
        EXPECT_EQ(run.LinkerCommandLine(), c.linkerCommandLine) << c.wrapperCommandLine;
    }
}

// Deleting the file keeps its arguments from being added to the next link as well.
TEST(LinkWrapFolink, UsedFileIsDeleted) {
    WrapperRun run;
    run.system.disk.AddFile(OwnFolink, " /DEBUG\r\nsecond");
    run.Start();
    EXPECT_FALSE(run.system.disk.Exists(OwnFolink));
}

TEST(LinkWrapFolink, EmptyFileIsNeitherReadNorDeleted) {
    WrapperRun run;
    run.system.commandLine = "LinkWrap.exe a.obj";
    run.system.disk.AddFile(OwnFolink, "");
    run.Start();
    EXPECT_TRUE(run.system.reads.empty());
    EXPECT_TRUE(run.system.disk.IsFile(OwnFolink));
    EXPECT_EQ(run.LinkerCommandLine(), "polink.exe a.obj");
}

// The deletion does not depend on a successful read. The refused read shows neither in the command
// line nor as a failure to link.
TEST(LinkWrapFolink, UnreadableFileIsDeletedAndAddsNothing) {
    WrapperRun run;
    run.system.commandLine = "LinkWrap.exe a.obj";
    run.system.disk.AddFile(OwnFolink, " /WRONG");
    run.system.disk.MakeUnreadable(OwnFolink);
    run.Start();
    EXPECT_FALSE(run.system.disk.Exists(OwnFolink));
    EXPECT_EQ(run.LinkerCommandLine(), "polink.exe a.obj");
}

TEST(LinkWrapFolink, FileInTheCallersFolderIsIgnored) {
    WrapperRun run;
    run.system.commandLine = "LinkWrap.exe a.obj";
    // Also what the relative name "folink.txt" names in the current folder.
    run.system.disk.AddFile("C:\\caller\\folink.txt", " /WRONG");
    run.Start();
    EXPECT_EQ(run.LinkerCommandLine(), "polink.exe a.obj");
    // Shows that the caller's file was not even opened, which the command line alone would not
    // prove.
    EXPECT_TRUE(run.system.reads.empty());
    EXPECT_EQ(run.system.disk.Bytes("C:\\caller\\folink.txt"), " /WRONG");
}

// Finding something under that name is not enough: it must be a file before it is read.
TEST(LinkWrapFolink, FolderOfThatNameIsLeftAlone) {
    WrapperRun run;
    run.system.disk.AddFolder(OwnFolink);
    run.Start();
    EXPECT_TRUE(run.system.reads.empty());
    EXPECT_EQ(run.LinkerCommandLine(), "polink.exe ");
}

TEST(LinkWrapLinker, RunsInTheWrappersOwnFolder) {
    WrapperRun run;
    run.Start();
    // The run began in C:\\caller, so this value can come only from the wrapper's own change of
    // folder.
    EXPECT_EQ(run.system.disk.currentFolder, "C:\\tools");
    EXPECT_EQ(run.system.linkerFolder, "C:\\tools");
}

TEST(LinkWrapLinker, WrapperEndsWithTheLinkersExitCode) {
    // The code must pass through with all 32 bits: 259 cut to a byte would become 3, and the two
    // largest values have the top bit set.
    for (std::uint32_t code : {0u, 1u, 3u, 255u, 259u, 0xC0000005u, 0xFFFFFFFFu}) {
        WrapperRun run;
        run.system.linkerResult = {LinkerStatus::Ended, code};
        run.Start();
        EXPECT_EQ(run.exitCode, code);
    }
}

TEST(LinkWrapLinker, LinkerThatCannotBeRunGivesANonZeroExitCode) {
    for (LinkerStatus status : {LinkerStatus::NotStarted, LinkerStatus::ExitCodeLost}) {
        WrapperRun run;
        // The code beside the failed status is 0, so a wrapper that passed it on without looking
        // at the status would report success.
        run.system.linkerResult = {status, 0};
        run.Start();
        EXPECT_EQ(run.exitCode, LinkerNotStartedExitCode);
        EXPECT_NE(run.exitCode, 0u);
    }
}

TEST(LinkWrapDiagnostics, NothingIsShownWithoutShift) {
    WrapperRun run;
    run.system.commandLine = "LinkWrap.exe a.obj";
    run.Start();
    EXPECT_EQ(run.log, (EventLog{"link"}));
    EXPECT_EQ(run.diagnostic.transcript, "");
}

TEST(LinkWrapDiagnostics, TranscriptInOrderWithTwoPausesAroundTheLinker) {
    WrapperRun run;
    run.system.shift = true;
    run.system.commandLine = "LinkWrap.exe a.obj \"C:\\my dir\\b.obj\"";
    run.system.disk.AddFile(OwnFolink, " /DEBUG");
    run.system.handles = {true, 12, -1, 20};
    run.system.linkerResult = {LinkerStatus::Ended, 3};
    run.Start();

    // The second append precedes the link, so part of the later text is already written when the
    // linker starts; the exit code can follow only afterwards.
    EXPECT_EQ(run.log, (EventLog{"open", "append", "wait", "append", "link", "append", "wait", "close"}));
    // Each parameter is followed by " | ", and one more " | " closes the list, hence the double
    // separator. The length leaves out "polink.exe ": 5 for a.obj, 1 blank, 17 for the quoted path
    // and 7 for " /DEBUG" make 30.
    const std::string beforeLink =
        "a.obj | C:\\my dir\\b.obj |  | \r\n"
        "Before Link\r\n"
        "len:30\r\n"
        "a.obj \"C:\\my dir\\b.obj\" /DEBUG\r\n";
    const std::string afterLink =
        "\r\n"
        "Output-test\r\n"
        "256\r\n"
        "12\r\n"
        "-1\r\n"
        "20\r\n"
        "\r\n"
        "exitcode:3\r\n";
    ASSERT_EQ(run.diagnostic.transcriptAtWait.size(), 2u);
    EXPECT_EQ(run.diagnostic.transcriptAtWait[0], beforeLink);
    EXPECT_EQ(run.diagnostic.transcriptAtWait[1], beforeLink + afterLink);
    EXPECT_EQ(run.exitCode, 3u);
}

TEST(LinkWrapDiagnostics, LongArgumentTextIsShownInLinesOf79) {
    WrapperRun run;
    run.system.shift = true;
    const std::string object(165, 'o');
    run.system.commandLine = "LinkWrap.exe " + object;
    run.system.disk.AddFile(OwnFolink, " /MAP");  // 165 + 5 = 170 characters
    run.Start();
    const std::string combined = object + " /MAP";
    // The pieces start at 0, 79 and 158, so the last one holds 170 - 158 = 12 characters.
    const std::string expected = object + " |  | \r\nBefore Link\r\nlen:170\r\n" + combined.substr(0, 79) +
                                 "\r\n" + combined.substr(79, 79) + "\r\n" + combined.substr(158) + "\r\n";
    ASSERT_EQ(run.diagnostic.transcriptAtWait.size(), 2u);
    EXPECT_EQ(run.diagnostic.transcriptAtWait[0], expected);
    EXPECT_EQ(combined.substr(158).size(), 12u);
}

// Empty argument text splits into no display lines, so nothing follows "len:0", not even a blank
// line. The linker is still run.
TEST(LinkWrapDiagnostics, NoParametersGiveASeparatorAloneAndNoArgumentLines) {
    WrapperRun run;
    run.system.shift = true;
    run.Start();
    ASSERT_EQ(run.diagnostic.transcriptAtWait.size(), 2u);
    EXPECT_EQ(run.diagnostic.transcriptAtWait[0], " | \r\nBefore Link\r\nlen:0\r\n");
    EXPECT_EQ(run.LinkerCommandLine(), "polink.exe ");
}

TEST(LinkWrapDiagnostics, ExitCodesAreShownSignedAndAFailedStartShowsItsCode) {
    struct Case {
        LinkerResult result;
        const char* line;
    };
    // The code is shown as a signed 32-bit number: 0xC0000005 is 3221225477, and less 4294967296
    // that gives -1073741819. A linker that did not start shows the wrapper's own code in place of
    // the 0 in its result.
    const Case cases[] = {
        {{LinkerStatus::Ended, 0xFFFFFFFFu}, "exitcode:-1\r\n"},
        {{LinkerStatus::Ended, 0xC0000005u}, "exitcode:-1073741819\r\n"},
        {{LinkerStatus::NotStarted, 0}, "exitcode:9009\r\n"},
    };
    for (const Case& c : cases) {
        WrapperRun run;
        run.system.shift = true;
        run.system.linkerResult = c.result;
        run.Start();
        const std::string& transcript = run.diagnostic.transcript;
        const std::string line = c.line;
        // Without this stop, a shorter transcript would make the subtraction below wrap around and
        // substr throw.
        ASSERT_GE(transcript.size(), line.size());
        EXPECT_EQ(transcript.substr(transcript.size() - line.size()), line);
    }
}

TEST(LinkWrapDisplayLines, SplitIntoPiecesOfAtMost79) {
    struct Case {
        std::size_t length;
        std::vector<std::size_t> pieces;
    };
    // 79 and 158 are the edges: a text that fills its last line exactly gets no empty line after
    // it.
    const Case cases[] = {{0, {}}, {1, {1}}, {79, {79}}, {80, {79, 1}}, {158, {79, 79}}, {170, {79, 79, 12}}};
    for (const Case& c : cases) {
        std::string text;
        // Running letters instead of one repeated character, so that pieces swapped or cut at the
        // wrong place change the joined text.
        for (std::size_t i = 0; i < c.length; ++i) text += static_cast<char>('a' + i % 26);
        const std::vector<std::string> lines = SplitDisplayLines(text);
        std::vector<std::size_t> sizes;
        std::string joined;
        for (const std::string& line : lines) {
            sizes.push_back(line.size());
            joined += line;
        }
        EXPECT_EQ(sizes, c.pieces) << c.length;
        EXPECT_EQ(joined, text);
    }
}

TEST(LinkWrapFirstLine, EndsAtCarriageReturnLineFeedOrZeroByte) {
    struct Case {
        // A std::string rather than a plain pointer, because one case holds a zero byte and needs
        // its length given.
        std::string text;
        const char* line;
    };
    const Case cases[] = {
        {"", ""},
        {" /DEBUG", " /DEBUG"},
        {" /DEBUG\r\n/WRONG", " /DEBUG"},
        {"a\nb", "a"},
        {"a\rb", "a"},
        {std::string("a\0b", 3), "a"},
        {"\n", ""},
        {"tab\there", "tab\there"},
    };
    for (const Case& c : cases) EXPECT_EQ(FirstLine(c.text), c.line) << c.text;
}

// The line may arrive in pieces. Feed returns true once the end has been found, and text fed after
// that is ignored, so "more" does not reach the line.
TEST(LinkWrapFirstLine, LineEndInALaterPieceStopsTheReading) {
    FirstLineReader reader;
    EXPECT_FALSE(reader.Feed(" /DE", 4));
    EXPECT_TRUE(reader.Feed("BUG\r\nrest", 9));
    EXPECT_TRUE(reader.Feed("more", 4));
    EXPECT_EQ(reader.line(), " /DEBUG");
}

// The backslash stays, so a file name can be appended directly. A path without one gives empty
// text.
TEST(LinkWrapOwnDirectory, UpToAndIncludingTheLastBackslash) {
    EXPECT_EQ(OwnDirectory("C:\\Program Files\\PureBasic\\Compilers\\LinkWrap.exe"),
              "C:\\Program Files\\PureBasic\\Compilers\\");
    EXPECT_EQ(OwnDirectory("C:\\LinkWrap.exe"), "C:\\");
    EXPECT_EQ(OwnDirectory("LinkWrap.exe"), "");
}

// The limit counts a closing zero, so a limit of 16 leaves 15 characters. The two lines and "exit"
// make 20: 5 go, which leaves the line end of "line1" in front, and that goes too, leaving 13.
TEST(LinkWrapTranscriptLimit, StaysBelowTheBufferSizeAndKeepsTheNewestLines) {
    EXPECT_EQ(AppendWithinLimit("ab", "cd", 10), "abcd");
    EXPECT_EQ(AppendWithinLimit("abcd", "efghi", 10), "abcdefghi");  // 9 characters and the zero fit
    // Over the limit: the oldest characters go, then the rest of their line.
    EXPECT_EQ(AppendWithinLimit("line1\r\nline2\r\n", "exit\r\n", 16), "line2\r\nexit\r\n");
    // One line longer than everything: its end stays.
    EXPECT_EQ(AppendWithinLimit("", "0123456789ABCDEF", 10), "789ABCDEF");

    // Many appends in a row, each working on the result of the one before, must keep the size
    // below the limit and the start on a whole line wherever the cuts fall.
    std::string transcript;
    const std::string line(100, 'x');
    for (int i = 0; i < 1000; ++i) transcript = AppendWithinLimit(transcript, line + "\r\n", TranscriptBufferSize);
    transcript = AppendWithinLimit(transcript, "exitcode:3\r\n", TranscriptBufferSize);
    EXPECT_LT(transcript.size(), TranscriptBufferSize);
    EXPECT_EQ(transcript.substr(0, 102), line + "\r\n");  // starts on a line
    EXPECT_EQ(transcript.substr(transcript.size() - 12), "exitcode:3\r\n");
}

}  // namespace
}  // namespace suite::linkwrap
