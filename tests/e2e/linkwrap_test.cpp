// The real LinkWrap.exe under Wine, copied into a folder of its own beside a
// stand-in polink.exe that records how it was started and ends with the code
// the test chose.

#include <windows.h>

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "linkwrap/diagnostic_layout.h"
#include "linkwrap/link_wrapper.h"
#include "tests/support/test_files.h"
#include "tests/support/user_driver.h"

namespace suite {
namespace {

using namespace driver;

constexpr const char* RecordFile = "polink-record.txt";

struct LinkerRecord {
    // Stays false when there is no record file, that is, when the linker has not run since the
    // last TakeRecord.
    bool ran = false;
    std::string commandLine;
    std::string currentFolder;
};

// A fresh folder with a copy of LinkWrap.exe and, unless told otherwise, the
// stand-in linker as polink.exe.
std::string WrapperFolder(const std::string& name, bool withLinker = true) {
    const std::string folder = FreshFolder(name);
    // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE(CopyFileA(ProgramPath("LinkWrap.exe").c_str(), (folder + "LinkWrap.exe").c_str(), FALSE));
    if (withLinker) {
        EXPECT_TRUE(CopyFileA(TestProgramPath("fake_polink.exe").c_str(), (folder + "polink.exe").c_str(), FALSE));
    }
    return folder;
}

void SetLinkerExitCode(const std::string& folder, unsigned long code) {
    ASSERT_TRUE(WriteText(folder + "polink-exitcode.txt", std::to_string(code)));
}

LinkerRecord TakeRecord(const std::string& folder) {
    LinkerRecord record;
    std::string text;
    if (!ReadText(folder + RecordFile, text)) return record;
    // Deleting the record ties it to one run: a later run that starts no linker cannot be mistaken
    // for this one.
    DeleteFileA((folder + RecordFile).c_str());
    record.ran = true;
    const std::size_t lineEnd = text.find('\n');
    record.commandLine = text.substr(0, lineEnd);
    if (lineEnd != std::string::npos) {
        record.currentFolder = text.substr(lineEnd + 1);
        if (!record.currentFolder.empty() && record.currentFolder.back() == '\n') record.currentFolder.pop_back();
    }
    return record;
}

long RunWrapper(const std::string& folder, const std::string& arguments, const std::string& callerFolder) {
    TestProcess wrapper = TestProcess::Start(folder + "LinkWrap.exe", arguments, callerFolder);
    EXPECT_TRUE(wrapper.started());
    return wrapper.WaitForExit();
}

// The system reports a current folder without a trailing backslash, while the test folders carry
// one.
std::string WithoutTrailingBackslash(std::string folder) {
    if (!folder.empty() && folder.back() == '\\') folder.pop_back();
    return folder;
}

// The caller's own folder, with a "folink.txt" the wrapper must not use.
std::string CallerFolder() {
    // Were this file used, /WRONG would appear in the recorded command line.
    const std::string folder = FreshFolder("linkwrap caller");
    EXPECT_TRUE(WriteText(folder + "folink.txt", " /WRONG"));
    return folder;
}

TEST(LinkWrapper, LinkersExitCodeComesBack) {
    const std::string folder = WrapperFolder("linkwrap exit codes");
    // 259 is STILL_ACTIVE: a linker ending with it must not be waited for forever.
    for (unsigned long code : {0ul, 3ul, 255ul, 259ul}) {
        SetLinkerExitCode(folder, code);
        EXPECT_EQ(RunWrapper(folder, "a.obj", ""), static_cast<long>(code));
        // The record shows that the code came from a linker that really ran and not from the
        // wrapper itself.
        EXPECT_TRUE(TakeRecord(folder).ran) << code;
    }
}

TEST(LinkWrapper, ArgumentsReachTheLinkerRebuiltAndItRunsInTheWrappersFolder) {
    struct Case {
        const char* arguments;
        const char* linkerCommandLine;
    };
    // No arguments still leave the space after the program's name. Runs of spaces shrink to one
    // and trailing ones vanish, while quotes around names with spaces remain. An empty argument
    // ends the list, so b.obj does not reach the linker.
    const Case cases[] = {
        {"", "polink.exe "},
        {"a.obj \"C:\\my dir\\b.obj\"", "polink.exe a.obj \"C:\\my dir\\b.obj\""},
        {"/OUT:\"my app.exe\"    /DLL  ", "polink.exe /OUT:\"my app.exe\" /DLL"},
        {"a.obj \"\" b.obj", "polink.exe a.obj"},
    };
    const std::string folder = WrapperFolder("linkwrap arguments");
    const std::string caller = CallerFolder();
    for (const Case& c : cases) {
        EXPECT_EQ(RunWrapper(folder, c.arguments, caller), 0);
        const LinkerRecord record = TakeRecord(folder);
        ASSERT_TRUE(record.ran) << c.arguments;
        EXPECT_EQ(record.commandLine, c.linkerCommandLine);
        // The wrapper was started in the caller's folder, so this shows that it switched to its
        // own for the linker.
        EXPECT_EQ(record.currentFolder, WithoutTrailingBackslash(folder));
    }
    EXPECT_TRUE(FileExists(caller + "folink.txt")) << "the caller's folink.txt is neither used nor deleted";
}

TEST(LinkWrapper, FirstLineOfFolinkIsAppendedAndTheFileDeleted) {
    struct Case {
        const char* folink;
        const char* linkerCommandLine;
        bool fileStays;
    };
    // The line is appended without a separator, so x.lib runs into a.obj and a leading space is
    // the file's own business. Only the first line counts, without its line end. An empty file
    // adds nothing and is not deleted.
    const Case cases[] = {
        {" /DEBUG", "polink.exe a.obj /DEBUG", false},
        {"x.lib", "polink.exe a.objx.lib", false},
        {" /MAP\r\n/WRONG\r\n", "polink.exe a.obj /MAP", false},
        {"", "polink.exe a.obj", true},
    };
    const std::string folder = WrapperFolder("linkwrap folink");
    const std::string caller = CallerFolder();
    for (const Case& c : cases) {
        ASSERT_TRUE(WriteText(folder + "folink.txt", c.folink));
        EXPECT_EQ(RunWrapper(folder, "a.obj", caller), 0);
        EXPECT_EQ(TakeRecord(folder).commandLine, c.linkerCommandLine);
        EXPECT_EQ(FileExists(folder + "folink.txt"), c.fileStays) << c.folink;
    }
}

TEST(LinkWrapper, RedirectedOutputOfTheLinkerReachesTheCaller) {
    const std::string folder = WrapperFolder("linkwrap redirect");
    const std::string outputPath = folder + "output.txt";
    // The handle must be inheritable to pass from the test to the wrapper and on to the linker.
    SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
    UniqueFile output(CreateFileA(outputPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  &inheritable, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(output);
    TestProcess wrapper = TestProcess::StartWithStandardHandles(folder + "LinkWrap.exe", "a.obj", "", nullptr,
                                                                output.get(), output.get());
    ASSERT_TRUE(wrapper.started());
    EXPECT_EQ(wrapper.WaitForExit(), 0);
    // Closes the test's own handle before the file is read.
    output.reset();
    std::string text;
    ASSERT_TRUE(ReadText(outputPath, text));
    // Output and error share the file, so an exact match also shows that the wrapper added no text
    // of its own.
    EXPECT_EQ(text, "polink stand-in: linking\r\n");
}

TEST(LinkWrapper, MissingLinkerEndsWithTheNotStartedCode) {
    const std::string folder = WrapperFolder("linkwrap no linker", false);
    // The folder has no polink.exe, so the wrapper must report the failed start through its own
    // exit code.
    EXPECT_EQ(RunWrapper(folder, "a.obj", ""), static_cast<long>(linkwrap::LinkerNotStartedExitCode));
}

TEST(LinkWrapper, IsA32BitGuiProgramThatAsksForItsCallersRights) {
    // Reads the properties from the program file without running it. With asInvoker Windows asks
    // for no elevation.
    const ProgramImage image = ReadProgramImage(ProgramPath("LinkWrap.exe"));
    EXPECT_TRUE(image.i386Gui);
    EXPECT_NE(image.manifest.find("level=\"asInvoker\""), std::string::npos) << image.manifest;
}

std::string Transcript(HWND textArea) { return WindowText(textArea); }

// Lets a held stand-in linker end when the test stops early.
struct LinkerRelease {
    std::string path;
    ~LinkerRelease() { WriteText(path, ""); }
};

TEST(LinkWrapDiagnostic, ShiftAtStartShowsTheTranscriptAndWaitsTwiceForContinue) {
    const std::string folder = WrapperFolder("linkwrap diagnostic");
    SetLinkerExitCode(folder, 3);
    ASSERT_TRUE(WriteText(folder + "polink-hold", ""));
    const LinkerRelease release{folder + "polink-release"};
    ASSERT_TRUE(WriteText(folder + "folink.txt", " /DEBUG"));
    const std::string longObject = "objects\\" + std::string(92, 'o') + ".obj";  // 104 characters

    // Shift has to be down before the wrapper starts, since that is when it decides on the
    // diagnostic window. It is released once the wait for the window is over, so that it does not
    // affect the clicks.
    HeldKey shift("shift", VK_SHIFT);
    ASSERT_TRUE(shift.held()) << "the Shift key pressed through xdotool did not reach Wine";
    TestProcess wrapper = TestProcess::Start(folder + "LinkWrap.exe", "a.obj \"C:\\my dir\\b.obj\" " + longObject, "");
    ASSERT_TRUE(wrapper.started());
    HWND window = WaitForWindow(linkwrap::DiagnosticTitle, wrapper.id());
    shift.Release();
    ASSERT_NE(window, nullptr);
    HWND textArea = WaitForControl(window, linkwrap::TextAreaId);
    HWND button = WaitForControl(window, linkwrap::ContinueButtonId);
    ASSERT_NE(textArea, nullptr);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(ClassName(textArea), "RichEdit20A");
    EXPECT_EQ(WindowText(button), "continue");
    RECT client = {};
    GetClientRect(window, &client);
    EXPECT_EQ(client.right - client.left, 800);
    EXPECT_EQ(client.bottom - client.top, 320);
    const LONG style = GetWindowLongA(window, GWL_STYLE);
    EXPECT_TRUE(style & WS_SYSMENU);
    EXPECT_FALSE(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME));

    // First pause: the parameters, then the combined text in lines of 79.
    ASSERT_TRUE(WaitUntil([&] { return IsEnabled(button); }));
    const std::string combined = "a.obj \"C:\\my dir\\b.obj\" " + longObject + " /DEBUG";
    // The first line has five places separated by bars; three arguments leave the last two empty,
    // and the quotes are gone there. The combined text has 24 + 104 + 7 = 135 characters, so it is
    // shown as one line of 79 and one of 56.
    std::string beforeLink = "a.obj | C:\\my dir\\b.obj | " + longObject + " |  | \r\nBefore Link\r\nlen:" +
                             std::to_string(combined.size()) + "\r\n";
    for (std::size_t start = 0; start < combined.size(); start += 79) beforeLink += combined.substr(start, 79) + "\r\n";
    EXPECT_EQ(combined.size(), 135u);
    EXPECT_EQ(Transcript(textArea), beforeLink);
    EXPECT_FALSE(FileExists(folder + RecordFile)) << "the linker waits for continue";

    Click(button);
    ASSERT_TRUE(WaitUntil([&] { return FileExists(folder + RecordFile); })) << "continue starts the linker";
    // The hold file keeps the linker running at this point, so the check does not depend on
    // timing.
    EXPECT_FALSE(IsEnabled(button)) << "no continue while the linker runs";
    // A close box pressed now is handled only after the linker: it must
    // neither close the window nor end the pause that follows.
    Close(window);
    ASSERT_TRUE(WriteText(release.path, ""));

    // Second pause: the handles passed on and the linker's exit code.
    ASSERT_TRUE(WaitUntil([&] { return IsEnabled(button); }));
    const std::string transcript = Transcript(textArea);
    // Must hold before the rest is cut off below: substr throws when its start lies beyond the end
    // of the text.
    ASSERT_EQ(transcript.substr(0, beforeLink.size()), beforeLink);
    // The three handle values differ from run to run and may be negative, so only their form is
    // checked. regex_match covers the whole rest, so no further text may follow the exit code.
    const std::regex afterLink("\r\nOutput-test\r\n0\r\n-?[0-9]+\r\n-?[0-9]+\r\n-?[0-9]+\r\n\r\nexitcode:3\r\n");
    EXPECT_TRUE(std::regex_match(transcript.substr(beforeLink.size()), afterLink)) << transcript;
    // That nothing happens cannot be waited for as a condition; the pause gives the queued close
    // time to take effect if it were going to.
    Sleep(300);
    EXPECT_FALSE(wrapper.HasExited()) << "the close box pressed while the linker ran ended the second pause";
    EXPECT_TRUE(IsShown(window));

    Click(button);
    // The second continue ends the wrapper, which passes on the linker's code 3.
    EXPECT_EQ(wrapper.WaitForExit(), 3);
    EXPECT_FALSE(IsWindow(window));
    const LinkerRecord record = TakeRecord(folder);
    EXPECT_EQ(record.commandLine, "polink.exe " + combined);
    EXPECT_FALSE(FileExists(folder + "folink.txt"));
}

// Runs with WINEDLLOVERRIDES=riched20,riched32=n,b in the environment Wine
// starts with: without it Wine takes its built-in libraries whatever lies in
// the folder, and the test would pass for any program.
TEST(LinkWrapPlantedLibraries, RichEditLibrariesPlantedBesideTheWrapperAreNotLoaded) {
    const std::string folder = WrapperFolder("linkwrap planted");
    SetLinkerExitCode(folder, 0);
    const std::vector<std::string> planted = {"RICHED20.DLL", "RICHED32.DLL"};
    // Proves first that the planted files can be loaded at all; otherwise the missing markers
    // below would say nothing about the wrapper.
    ASSERT_EQ(PlantLibraries(folder, planted), "")
        << "a load by name must take the planted file: run with WINEDLLOVERRIDES=riched20,riched32=n,b";

    // The wrapper changes into its own folder, where the planted files lie.
    HeldKey shift("shift", VK_SHIFT);
    ASSERT_TRUE(shift.held()) << "the Shift key pressed through xdotool did not reach Wine";
    TestProcess wrapper = TestProcess::Start(folder + "LinkWrap.exe", "a.obj", "");
    ASSERT_TRUE(wrapper.started());
    HWND window = WaitForWindow(linkwrap::DiagnosticTitle, wrapper.id());
    shift.Release();
    // A planted library leaves a .loaded file beside itself when it is loaded. This is checked
    // before the window, so that a planted load is reported even when no window appeared.
    for (const std::string& name : planted) EXPECT_FALSE(FileExists(folder + name + ".loaded")) << name;
    ASSERT_NE(window, nullptr);
    HWND textArea = WaitForControl(window, linkwrap::TextAreaId);
    HWND button = WaitForControl(window, linkwrap::ContinueButtonId);
    ASSERT_NE(textArea, nullptr);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(ClassName(textArea), "RichEdit20A") << "the system's rich edit 2.0";

    ASSERT_TRUE(WaitUntil([&] { return IsEnabled(button); }));
    Click(button);
    // The button may still be enabled from the first pause just after the click. Waiting for the
    // record first makes sure that the linker has started, so that the next wait is for the second
    // pause.
    ASSERT_TRUE(WaitUntil([&] { return FileExists(folder + RecordFile); })) << "continue starts the linker";
    ASSERT_TRUE(WaitUntil([&] { return IsEnabled(button); }));
    Click(button);
    EXPECT_EQ(wrapper.WaitForExit(), 0);
}

}  // namespace
}  // namespace suite
