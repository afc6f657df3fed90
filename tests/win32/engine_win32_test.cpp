// The installation's Win32 side against the real API under Wine: file dates
// on the local wall clock, attribute bits, listings and forced folder
// deletion, shortcut files through the shell-link object, and the overwrite
// question window driven from a second thread.

#include <windows.h>
#include <objbase.h>
#include <objidl.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "common/date_value.h"
#include "common/file_operations.h"
#include "common/log_digest.h"
#include "common/win32/com_ptr.h"
#include "common/win32/gadgets.h"
#include "common/win32/win32_file_port.h"
#include "common/win32/win32_file_system.h"
#include "setup/win32/overwrite_window.h"
#include "setup/win32/win32_shortcut_writer.h"
#include "tests/support/test_files.h"
#include "tests/support/user_driver.h"

namespace suite {
namespace {

using namespace driver;

// Seconds since 1970 with the wall clock read as if it were UTC, so no time zone is contained:
// 1076112000 is midnight of that day, and the remaining 32703 are 9 * 3600 + 5 * 60 + 3.
constexpr std::int32_t Feb2004 = 1076144703;   // 09:05:03 - 07.02.2004

// The creation time is left alone by the call, but Wine derives it from the
// Unix times, so it cannot be checked here.
TEST(RealEngineFiles, DatesAreTheLocalWallClock) {
    const std::string folder = FreshFolder("engine-dates");
    const std::string path = folder + "dated.txt";
    ASSERT_TRUE(WriteText(path, "x"));
    Win32FileSystemPort files;
    files.SetFileDate(path, Feb2004);
    EXPECT_EQ(files.GetFileDate(path), Feb2004);

    // The same moment as the system shows it in local time.
    WIN32_FIND_DATAA found;
    // The date is read a second time without the port. Setting and getting through the port alone
    // would also agree if both were wrong by the same offset.
    const UniqueFind find(FindFirstFileA(path.c_str(), &found));
    ASSERT_TRUE(find);
    FILETIME local;
    SYSTEMTIME fields;
    // This call applies the offset in force now, not the one of February 2004. The port has to
    // convert the same way, or the hour would be off whenever daylight saving time differs between
    // the two.
    ASSERT_TRUE(FileTimeToLocalFileTime(&found.ftLastWriteTime, &local));
    ASSERT_TRUE(FileTimeToSystemTime(&local, &fields));
    EXPECT_EQ(fields.wYear, 2004);
    EXPECT_EQ(fields.wMonth, 2);
    EXPECT_EQ(fields.wDay, 7);
    EXPECT_EQ(fields.wHour, 9);
    EXPECT_EQ(fields.wMinute, 5);
    EXPECT_EQ(fields.wSecond, 3);

    // The lowest 32-bit value lies in December 1901, before the Unix epoch but well after 1601,
    // where FILETIME starts, so it must survive the round trip with its sign.
    files.SetFileDate(path, INT32_MIN);
    EXPECT_EQ(files.GetFileDate(path), INT32_MIN);
    // Zero stands for a date that could not be read, which is also the number for midnight of
    // 01.01.1970; a caller cannot tell the two apart.
    EXPECT_EQ(files.GetFileDate(folder + "missing.txt"), 0);
    EXPECT_EQ(files.GetFileDate(folder), 0) << "a folder cannot be opened as a file";
    DeleteTree(folder);
}

TEST(RealEngineFiles, AttributeBitsSizesAndListings) {
    const std::string folder = FreshFolder("engine-attributes");
    const std::string path = folder + "file.bin";
    ASSERT_TRUE(WriteText(path, "12345"));
    Win32FileSystemPort files;
    EXPECT_TRUE(files.SetFileAttributeBits(path, FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
    // The mask leaves out other bits, such as the archive bit, which the system may set by itself.
    EXPECT_EQ(GetFileAttributesA(path.c_str()) & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN),
              DWORD(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
    // RemoveFile does not lift the read-only bit on its own; the caller has to clear it first, as
    // the next step does.
    EXPECT_FALSE(files.RemoveFile(path)) << "read-only";
    EXPECT_TRUE(files.SetFileAttributeBits(path, 0));
    EXPECT_EQ(GetFileAttributesA(path.c_str()) & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM),
              0u);

    EXPECT_TRUE(files.Examine(path) == PathInfo::File(5));
    EXPECT_TRUE(files.Examine(folder + "missing") == PathInfo::Missing());
    EXPECT_TRUE(files.Examine(folder) == PathInfo::Folder());
    EXPECT_TRUE(files.Examine("") == PathInfo::Missing());

    std::vector<FolderEntry> entries;
    ASSERT_TRUE(files.ListFolder(folder + "*.*", entries));
    std::vector<std::string> names;
    for (const FolderEntry& e : entries) names.push_back(e.name + (e.isFolder ? "/" : ""));
    // The file system decides the order of a listing, so the names are sorted before comparing.
    // "../" comes before "./" because a dot sorts before a slash.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"../", "./", "file.bin"}));
    EXPECT_TRUE(files.ListFolder(folder + "FILE.BIN", entries)) << "a listing by the file's own name";
    EXPECT_FALSE(files.ListFolder(folder + "other.bin", entries));

    EXPECT_FALSE(IsFolderEmpty(files, folder));
    ASSERT_TRUE(files.RemoveFile(path));
    // A name that begins with a dot does not count as content for IsFolderEmpty. Its "empty" is
    // therefore no promise that nothing is left in the folder, while a missing folder is not
    // reported as empty.
    ASSERT_TRUE(WriteText(folder + ".only-a-dot-name", "x"));
    EXPECT_TRUE(IsFolderEmpty(files, folder));
    EXPECT_FALSE(IsFolderEmpty(files, folder + "missing"));
    DeleteTree(folder);
}

// The log digest's key: one path for the file however it is reached, which
// for its ordinary spelling is its full long path.
TEST(RealEngineFiles, EverySpellingOfAFileHasOneCanonicalPath) {
    // The spaces and the length keep this name from fitting the 8.3 form, so where the volume
    // keeps short names, the short spelling really differs from the long one.
    const std::string folder = FreshFolder("engine final path with long names");
    const std::string path = folder + "UnInstall.inf";
    ASSERT_TRUE(WriteText(path, "x"));
    ASSERT_TRUE(MakeDriveAlias('R', "C:\\"));
    // A failed ASSERT returns from the test at once. The destructor takes the drive alias away on
    // that path too, so that it does not outlast the test.
    struct AliasGone {
        ~AliasGone() { RemoveDriveAlias('R'); }
    } aliasGone;
    char shortName[MAX_PATH] = {};
    ASSERT_NE(GetShortPathNameA(path.c_str(), shortName, MAX_PATH), 0u);
    Win32FileSystemPort fileSystem;
    Win32FilePort files;
    const std::string longPath = fileSystem.FullLongPath(path);
    // Four ways to the same file: long and short name on the real drive, and both again through
    // the alias, once with a capital and once with a small letter. Swapping the first character
    // works because the alias points at the root of C:.
    for (const std::string& spelling :
         {path, std::string(shortName), "R" + path.substr(1), "r" + std::string(shortName).substr(1)}) {
        SCOPED_TRACE(spelling);
        const std::unique_ptr<PortFile> open = files.OpenForReading(spelling);
        ASSERT_TRUE(open);
        // The path is asked for twice, here from the open file and then by name. Both must lead to
        // the same key, or a digest stored under one would not be found under the other.
        EXPECT_EQ(CanonicalFilePath(open->FinalPath(), fileSystem.FullLongPath(spelling)), longPath);
        EXPECT_EQ(CanonicalFilePath(fileSystem.FinalPath(spelling), fileSystem.FullLongPath(spelling)), longPath);
        const std::vector<std::string> paths = LogDigestPaths(open.get(), fileSystem, spelling);
        EXPECT_EQ(paths.front(), longPath);
        // Through drive R the spelling's own long path differs from the canonical one and is
        // listed second. On C: the two are the same, and the path is listed once.
        EXPECT_EQ(paths.size(), spelling[0] == 'C' || spelling[0] == 'c' ? 1u : 2u) << "the spelling's own long path";
    }
    // A folder's canonical path has no closing backslash, so the last character is cut from the
    // expected value.
    EXPECT_EQ(CanonicalFilePath(fileSystem.FinalPath(folder), folder),
              fileSystem.FullLongPath(folder.substr(0, folder.size() - 1)));
    EXPECT_EQ(fileSystem.FinalPath(folder + "missing.inf"), "");
    DeleteTree(folder);
}

TEST(RealEngineFiles, FolderTreeGoesWithReadOnlyContentAndLeavesLinkTargetsAlone) {
    const std::string folder = FreshFolder("engine-tree");
    const std::string tree = folder + "tree";
    const std::string target = folder + "target";
    Win32FileSystemPort files;
    ASSERT_TRUE(files.MakeFolder(tree));
    ASSERT_TRUE(files.MakeFolder(tree + "\\sub"));
    ASSERT_TRUE(files.MakeFolder(target));
    ASSERT_TRUE(WriteText(tree + "\\sub\\ro.txt", "x"));
    ASSERT_TRUE(WriteText(target + "\\precious.txt", "keep"));
    // Windows refuses to delete a read-only file and to remove a read-only folder, so the tree can
    // go only if the deletion clears the bit on both kinds of entry.
    files.SetFileAttributeBits(tree + "\\sub\\ro.txt", FILE_ATTRIBUTE_READONLY);
    files.SetFileAttributeBits(tree + "\\sub", FILE_ATTRIBUTE_READONLY);

    // Symbolic links are made by the system when it can (Wine 8 answers
    // success and makes none).
    using CreateLink = BOOLEAN(WINAPI*)(LPCSTR, LPCSTR, DWORD);
    // The function is looked up at run time, so the test still starts on a system whose kernel32
    // lacks it; the pointer is then null and the link case is left out.
    auto createLink = reinterpret_cast<CreateLink>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "CreateSymbolicLinkA")));
    // The value 1 asks for a link to a folder. The attribute query comes last because the call's
    // own answer does not prove that a link exists.
    const bool linked = createLink != nullptr && createLink((tree + "\\link").c_str(), target.c_str(), 1) != 0 &&
                        GetFileAttributesA((tree + "\\link").c_str()) != INVALID_FILE_ATTRIBUTES;
    if (linked) {
        EXPECT_TRUE(files.IsLink(tree + "\\link"));
    }

    EXPECT_TRUE(DeleteFolderTree(files, tree + "\\"));
    EXPECT_FALSE(FolderExists(tree));
    // If the deletion went into the link instead of removing the link itself, this file outside
    // the tree would be gone.
    EXPECT_TRUE(FileExists(target + "\\precious.txt"));
    DeleteTree(folder);
    if (!linked) std::printf("note: no symbolic links on this system; the link case runs natively only\n");
}

// ---- Shortcut files ----------------------------------------------------------

TEST(RealShellLink, TheLinkFileHoldsTheTargetFolderAndIcon) {
    const std::string folder = FreshFolder("engine-link");
    const std::string target = folder + "tool.exe";
    ASSERT_TRUE(WriteText(target, "MZ"));
    ShortcutFile shortcut;
    shortcut.target = target;
    shortcut.linkFile = folder + "Tool.LNK";
    shortcut.workingFolder = folder;
    shortcut.iconFile = folder + "icons.dll";
    shortcut.iconIndex = 2;
    Win32ShortcutWriter writer;
    EXPECT_EQ(writer.WriteShortcutFile(shortcut), 1);
    ASSERT_TRUE(FileExists(shortcut.linkFile));

    // Declared before the interface pointers, so it is destroyed after them; the pointers must be
    // released while COM is still usable on this thread.
    ComScope com;
    ComPtr<IShellLinkA> link;
    ASSERT_TRUE(SUCCEEDED(
        CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA, link.put())));
    ComPtr<IPersistFile> file;
    ASSERT_TRUE(SUCCEEDED(link->QueryInterface(IID_IPersistFile, file.put())));
    // IPersistFile takes wide paths. The length of -1 makes the conversion include the closing
    // NUL.
    WCHAR wide[MAX_PATH] = {};
    MultiByteToWideChar(CP_ACP, 0, shortcut.linkFile.c_str(), -1, wide, MAX_PATH);
    // The link is loaded from disk into a new object, so the checks below see what was really
    // saved and not what the writer held in memory.
    ASSERT_TRUE(SUCCEEDED(file->Load(wide, STGM_READ)));
    char text[MAX_PATH] = {};
    link->GetPath(text, MAX_PATH, nullptr, 0);
    EXPECT_STREQ(text, target.c_str());
    link->GetWorkingDirectory(text, MAX_PATH);
    EXPECT_STREQ(text, folder.c_str());
    // Starts at a value the shortcut does not use, so the 2 must come from the link file.
    int index = -1;
    link->GetIconLocation(text, MAX_PATH, &index);
    EXPECT_STREQ(text, shortcut.iconFile.c_str());
    EXPECT_EQ(index, 2);
    // The buffer still holds the icon path from the call before, so an empty result shows that the
    // link was asked and has no arguments.
    link->GetArguments(text, MAX_PATH);
    EXPECT_STREQ(text, "");
    int show = 0;
    link->GetShowCmd(&show);
    EXPECT_EQ(show, SW_SHOWNORMAL);
    // Both pointers are released by hand because their scope ends after the folder is deleted, and
    // the loaded object should be gone by then.
    file.reset();
    link.reset();
    DeleteTree(folder);
}

// ---- The overwrite question window -------------------------------------------

enum class Action { Click, Return, Escape };

// Shared by two threads without a lock. The test fills in the first three fields before the thread
// starts, the thread writes the rest, and the test reads them after waiting for the thread.
struct QuestionDrive {
    Action action;
    int button;
    HWND main;
    // What the driving thread saw.
    bool found = false;
    // This default and the next are the values that fail the test, so a reading that was never
    // taken cannot pass as a good one.
    bool mainDisabled = false;
    bool hasSystemMenu = true;
    HWND owner = nullptr;
    RECT client = {};
    std::vector<std::string> texts;
};

// Runs on a second thread because AskOverwriteQuestion holds the calling thread until an answer is
// given. All readings are taken before the click or key, since the answer closes the window and
// its handles are useless afterwards.
DWORD WINAPI DriveQuestion(void* parameter) {
    auto* drive = static_cast<QuestionDrive*>(parameter);
    HWND question = WaitForWindow("Question Title", GetCurrentProcessId());
    if (question == nullptr) return 0;
    drive->found = true;
    drive->mainDisabled = !IsWindowEnabled(drive->main);
    drive->hasSystemMenu = (GetWindowLongA(question, GWL_STYLE) & WS_SYSMENU) != 0;
    drive->owner = GetWindow(question, GW_OWNER);
    GetClientRect(question, &drive->client);
    // Relies on the control ids running without a gap from Text to Cancel: five texts, then five
    // buttons, in the order the test expects.
    for (int id = overwrite_id::Text; id <= overwrite_id::Cancel; ++id) drive->texts.push_back(WindowText(FindControl(question, id)));
    switch (drive->action) {
    case Action::Click: Click(FindControl(question, drive->button)); break;
    case Action::Return: PressKey(question, VK_RETURN); break;
    case Action::Escape: PressKey(question, VK_ESCAPE); break;
    }
    return 0;
}

TEST(RealOverwriteWindow, EachButtonAndKeyGivesItsAnswer) {
    struct Case {
        Action action;
        int button;
        OverwriteAnswer answer;
    };
    // The two keys do not match the outer buttons: Return answers Yes, but Escape answers No and
    // not Cancel. Their button is 0 because the driver does not look at it.
    const Case cases[] = {
        {Action::Click, overwrite_id::Yes, OverwriteAnswer::Yes},
        {Action::Click, overwrite_id::YesAll, OverwriteAnswer::YesToAll},
        {Action::Click, overwrite_id::No, OverwriteAnswer::No},
        {Action::Click, overwrite_id::NoAll, OverwriteAnswer::NoToAll},
        {Action::Click, overwrite_id::Cancel, OverwriteAnswer::Cancel},
        {Action::Return, 0, OverwriteAnswer::Yes},
        {Action::Escape, 0, OverwriteAnswer::No},
    };
    // All ten texts differ, so a control filled from the wrong field is caught by the comparison
    // below.
    OverwriteQuestion question;
    question.title = "Question Title";
    question.overwriteText = "Overwrite?";
    question.existingFileLabel = "Existing:";
    question.existingFile = "a.txt   4.00 Byte   00:01:40 - 01.01.1970";
    question.newFileLabel = "New:";
    question.newFile = "a.txt   5.00 Byte   09:05:03 - 07.02.2004";
    question.yesText = "Yes";
    question.yesAllText = "Yes to all";
    question.noText = "No";
    question.noAllText = "No to all";
    question.cancelText = "Cancel";

    // One main window serves all seven questions, so each question has to enable it again before
    // the next one can be checked for disabling it.
    gadgets::UniqueWindow main(gadgets::OpenWindow("Engine Main", 600, 400, gadgets::WindowOptions{}));
    ASSERT_TRUE(main);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        QuestionDrive drive{c.action, c.button, main.get()};
        // The thread must be running before the question opens, because this thread does not get
        // past the next call until someone answers.
        UniqueHandle thread(CreateThread(nullptr, 0, DriveQuestion, &drive, 0, nullptr));
        ASSERT_TRUE(thread);
        const OverwriteAnswer answer = AskOverwriteQuestion(main.get(), question);
        // The answer can arrive while the driver is still returning from its click. Its record
        // lies on this stack, so the thread is waited for before the record is read or goes out of
        // scope.
        WaitForSingleObject(thread.get(), 20000);
        ASSERT_TRUE(drive.found);
        EXPECT_EQ(answer, c.answer);
        EXPECT_TRUE(drive.mainDisabled);
        EXPECT_TRUE(IsWindowEnabled(main.get())) << "enabled again afterwards";
        EXPECT_FALSE(drive.hasSystemMenu) << "no close box";
        EXPECT_EQ(drive.owner, main.get());
        EXPECT_EQ(drive.client.right - drive.client.left, OverwriteWindowWidth);
        EXPECT_EQ(drive.client.bottom - drive.client.top, OverwriteWindowHeight);
        EXPECT_EQ(drive.texts, (std::vector<std::string>{question.overwriteText, question.existingFileLabel,
                                                         question.existingFile, question.newFileLabel,
                                                         question.newFile, "Yes", "Yes to all", "No",
                                                         "No to all", "Cancel"}));
        // The next driver looks for the same title, so a window left over from this case would be
        // mistaken for the new one.
        EXPECT_EQ(WaitForWindow("Question Title", GetCurrentProcessId(), 0), nullptr) << "closed";
    }
}

}  // namespace
}  // namespace suite
