// The uninstaller's plain core: its command line, the removal decisions, the
// protected folders and the self-delete batch.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "common/directories.h"
#include "common/file_operations.h"
#include "common/file_port.h"
#include "common/log_digest.h"
#include "common/path_names.h"
#include "common/exit_codes.h"
#include "common/registry.h"
#include "common/run_log.h"
#include "common/text.h"
#include "common/uninstall_log.h"
#include "tests/unit/fake_file_system.h"
#include "tests/unit/fake_system.h"
#include "uninstall/command_line.h"
#include "uninstall/folder_order.h"
#include "uninstall/log_trust.h"
#include "uninstall/protected_folders.h"
#include "uninstall/registration.h"
#include "uninstall/removal.h"
#include "uninstall/removal_record.h"
#include "uninstall/removal_switches.h"
#include "uninstall/self_delete.h"
#include "uninstall/unverified_removal.h"

namespace suite {
namespace {

// ---- command line ----

TEST(UninstallCommandLine, SplitsAtSpacesAndQuotedArgumentsKeepTheirSpaces) {
    // Several spaces separate only once, a bare pair of quotes gives an empty argument, and text
    // right after a closing quote joins the same argument, so "a b"c becomes a bc. An empty line
    // gives no arguments at all.
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"\"C:\\A B\\UnInstall.exe\" /Uninstall 1", {"C:\\A B\\UnInstall.exe", "/Uninstall", "1"}},
        {"UnInstall.exe", {"UnInstall.exe"}},
        {"  x   \"\"  \"a b\"c ", {"x", "", "a bc"}},
        {"", {}},
    };
    for (const auto& [line, items] : cases) EXPECT_EQ(SplitCommandLine(line), items) << line;
}

TEST(UninstallCommandLine, OnlyAnExactTrimmedSwitchGivesTheRemovalRun) {
    // The letter case has to match exactly, while spaces around the switch do not matter. Only the
    // argument after the program's name is looked at, so a further 0 changes nothing.
    const std::pair<std::vector<std::string>, bool> cases[] = {
        {{"u.exe", "/Uninstall"}, true},
        {{"u.exe", " /Uninstall  ", "0"}, true},  // a quoted argument keeps spaces to trim
        {{"u.exe", "/uninstall"}, false},
        {{"u.exe", "/UNINSTALL"}, false},
        {{"u.exe", "/Uninstall0"}, false},
        {{"u.exe"}, false},
        {{"u.exe", ""}, false},
    };
    for (const auto& [arguments, removal] : cases) {
        // The message guards the index, since one case has no argument after the program's name.
        EXPECT_EQ(IsRemovalRun(arguments), removal) << (arguments.size() > 1 ? arguments[1] : "");
    }
}

TEST(UninstallCommandLine, AskFoldersIsTheSecondArgumentsDecimalValue) {
    // Reads as many digits as it can: leading spaces and one sign are allowed and the number ends
    // at the first other character, so +7x gives 7. A space after the sign leaves no digits and
    // gives 0, as does a missing argument.
    const std::pair<std::vector<std::string>, int> cases[] = {
        {{"u", "/Uninstall", "1"}, 1},     {{"u", "/Uninstall", "0"}, 0},
        {{"u", "/Uninstall"}, 0},          {{"u", "/Uninstall", "  +7x"}, 7},
        {{"u", "/Uninstall", "-2"}, -2},   {{"u", "/Uninstall", "abc"}, 0},
        {{"u", "/Uninstall", " - 3"}, 0},
    };
    for (const auto& [arguments, value] : cases) EXPECT_EQ(AskFoldersArgument(arguments), value);
    // This is the writing side of the same argument. What it writes must be read back by
    // IsRemovalRun and AskFoldersArgument.
    EXPECT_EQ(RemovalRunParameters(1), "/Uninstall 1");
    EXPECT_EQ(RemovalRunParameters(0), "/Uninstall 0");
}

// ---- removal engine ----

// The removal's files on the fake disk, a clock that only pause advances,
// and the lines and questions the engine produced. What no disk does is the
// adapter's own: files held open until a time, files reached through a link,
// paths the system cannot tell about, and the other forms of a path.
class FakeRemoval : public RemovalPort, public RemovalUi {
public:
    // The clock starts at 2 to the 32nd minus 2000, so after three pauses of 1000 ms it reads
    // 1000. Code that compared two times directly, not by their difference, would go wrong in the
    // tests that pause.
    FakeRemoval() { clock.now = 4294965296u; }  // 2000 ms before the clock wraps: elapsed time is taken modulo 2^32

    // Each call is counted before anything is decided, so refused and failed attempts show in the
    // count as well. The link is checked first, because a refusal must not depend on whether the
    // file is held.
    DeleteAttempt RemoveFile(const std::string& path) override {
        ++attempts[path];
        if (behindLink.count(path)) return DeleteAttempt::Refused;
        const auto busy = busyUntil.find(path);
        // The signed difference keeps its meaning across the wrap. Held 3000 ms from the start, a
        // file is busy until 1000, and 1000 minus 4294965296 gives 3000, so it is still held. At
        // exactly the end time the difference is 0 and the deletion goes through.
        if (busy != busyUntil.end() && static_cast<std::int32_t>(busy->second - clock.now) > 0) {
            return DeleteAttempt::Failed;
        }
        // The disk gives the same failure for a file that is missing and for one that cannot go.
        // The engine has to ask StateOf to tell them apart.
        return disk.RemoveFile(path) ? DeleteAttempt::Deleted : DeleteAttempt::Failed;
    }
    PathState StateOf(const std::string& path) override {
        // The unknown set outranks the disk, so a test can have a file that exists while the
        // system cannot say so.
        if (unknown.count(path)) return PathState::Unknown;
        return disk.Exists(path) ? PathState::Present : PathState::Missing;
    }
    void SetFileAttributeBits(const std::string& path, std::uint32_t bits) override {
        disk.SetFileAttributeBits(path, bits);
    }
    // The namespace is spelt out because the member function hides the free function of the same
    // name.
    bool IsFolderEmpty(const std::string& folder) override { return suite::IsFolderEmpty(disk, folder); }
    void RemoveEmptyFolder(const std::string& folder) override {
        // Only a folder that really went is noted, so a call on a folder that still holds
        // something leaves no trace.
        if (disk.RemoveFolder(folder)) removedEmpty.push_back(folder);
    }
    void RemoveEmptyFolders(const std::string& folder) override {
        // Going from the deepest folder up lets one pass take a whole chain of empty folders,
        // since each folder has lost its subfolders by the time it is reached. Links are left
        // alone.
        for (const std::string& path : DeepestFirst(folder)) {
            if (disk.IsFolderAt(path) && !disk.IsLink(path)) disk.RemoveFolder(path);
        }
    }
    void DeleteFolderTree(const std::string& folder, const std::set<std::string>& keep) override {
        // Notes the request and not its success: a missing folder, or one that survives because of
        // a kept file, appears in deletedTrees all the same.
        deletedTrees.push_back(folder);
        for (const std::string& path : DeepestFirst(folder)) {
            if (disk.IsFile(path)) {
                // The set holds paths in their comparable form, so the disk's spelling has to be
                // converted before the lookup. Without that, a log that spells a file in other
                // letter case would not keep it.
                if (keep.count(ComparableLogPath(path))) continue;
                // The attributes go first because a read-only file would otherwise refuse its
                // deletion.
                disk.SetFileAttributeBits(path, 0);
                disk.RemoveFile(path);
            } else {
                disk.RemoveFolder(path);   // a folder that holds a kept file stays
            }
        }
    }
    std::vector<std::string> FindUninstallLogs(const std::string& folder, bool wholeTree) override {
        // Counted under the exact spelling the engine passes, which lets a test see that a folder
        // shared by several others is listed once.
        ++listings[folder];
        std::vector<std::string> logs;
        for (const std::string& file : Files()) {
            // FolderPart ends in a backslash, so the folder needs one too before the two can be
            // compared.
            const bool directly = EqualIgnoringCase(FolderPart(file), EndingInBackslash(folder));
            // The prefix includes the closing backslash, so a search in C:\T does not also find
            // the logs of C:\T2. Without wholeTree only logs directly in the folder count.
            if (StartsWithIgnoringCase(file, EndingInBackslash(folder)) && (wholeTree || directly) &&
                IsUninstallLogName(file.substr(file.rfind('\\') + 1))) {
                logs.push_back(file);
            }
        }
        return logs;
    }
    bool ReadSmallFile(const std::string& path, std::string& bytes) override {
        // Reads no more than MaxLogBytes, the same bound the log trust tests below read a log
        // with.
        return ReadWholePortFile(disk, path, MaxLogBytes, bytes);
    }
    std::vector<std::string> PathForms(const std::string& path) override {
        // The path as given comes first and what it resolves to follows, so a folder can be
        // recognised as protected under either form.
        std::vector<std::string> forms = {path};
        auto resolved = links.find(path);
        if (resolved != links.end()) forms.push_back(resolved->second);
        return forms;
    }
    bool AskYesNo(const std::string& title, const std::string& text) override {
        // Title and text are joined by a bar, so one comparison checks both.
        questions.push_back(title + "|" + text);
        return answerYes;
    }
    void AddProgressLine(const std::string& text) override { lines.push_back(text); }
    // The fake serves as the file side and as the screen side at once. The clock is its own too,
    // so pauses made by the engine show in port.clock.
    RemovalPorts Ports() { return {*this, *this, clock}; }

    // Empty files, and folders, with their missing parent folders.
    void AddFiles(const std::vector<std::string>& paths) {
        for (const std::string& path : paths) disk.AddFile(path, "");
    }
    void AddFolders(const std::vector<std::string>& paths) {
        for (const std::string& path : paths) disk.AddFolder(path);
    }

    // The files and the folders on the disk, as spelt when made.
    std::set<std::string> Files() const { return PathsWhere([this](const std::string& p) { return disk.IsFile(p); }); }
    std::set<std::string> Folders() const {
        return PathsWhere([this](const std::string& p) { return disk.IsFolderAt(p); });
    }

    test::FakeFileSystem disk;
    test::FakeClock clock;
    std::map<std::string, std::uint32_t> busyUntil;  // a deletion fails before this time
    // Keyed by the path as the engine passes it. Reading a path that was never tried adds it with
    // 0, which is the answer the tests expect.
    std::map<std::string, int> attempts;
    std::map<std::string, std::string> links;  // a path and what it resolves to
    std::set<std::string> behindLink;           // files whose path goes through a link
    std::set<std::string> unknown;              // paths the system cannot tell about
    std::vector<std::string> removedEmpty;
    std::map<std::string, int> listings;  // FindUninstallLogs calls per folder
    // Given to every question, so a test that must not ask also has to look at the list of
    // questions.
    bool answerYes = true;
    std::vector<std::string> lines;
    std::vector<std::string> questions;
    std::vector<std::string> deletedTrees;

private:
    template <typename Test>
    std::set<std::string> PathsWhere(Test test) const {
        std::set<std::string> paths;
        // The test is applied to each path on the disk, and the set makes comparisons independent
        // of the order in which files were added.
        for (const std::string& path : disk.AllPaths()) {
            if (test(path)) paths.insert(path);
        }
        return paths;
    }
    // The folder and everything in its tree, each path before the folder
    // that holds it.
    std::vector<std::string> DeepestFirst(const std::string& folder) const {
        std::vector<std::string> tree;
        // Walking the sorted list backwards turns parent before child into child before parent:
        // from C:\T and C:\T\sub it gives C:\T\sub first. The folder itself matches by the first
        // condition and so comes last.
        const std::vector<std::string> paths = disk.AllPaths();   // a folder sorts before what it holds
        for (auto path = paths.rbegin(); path != paths.rend(); ++path) {
            if (EqualIgnoringCase(*path, folder) || StartsWithIgnoringCase(*path, EndingInBackslash(folder))) {
                tree.push_back(*path);
            }
        }
        return tree;
    }
};

// The last argument is nonzero when the engine should ask before it deletes a folder that still
// holds something. Tests that need the product's own log set ownLogPath afterwards.
RemovalJob Job(std::vector<std::string> files, std::vector<std::string> folders, int askFolders) {
    RemovalJob job;
    job.productName = "Tool";
    job.folderQuestion = "Delete folder?";
    job.files = std::move(files);
    job.folders = std::move(folders);
    job.askFolders = askFolders;
    return job;
}

TEST(RemovalEngine, FilesThatGoAtOnceOrAreMissingCostNoPause) {
    FakeRemoval port;
    port.AddFiles({"C:\\T\\a", "C:\\T\\b"});
    const std::uint32_t start = port.clock.now;
    RemoveInstalledItems(Job({"C:\\T\\a", "C:\\T\\gone", "C:\\T\\b"}, {}, 1), ProtectedFolders(), port.Ports());
    // A missing file gets the same line as a deleted one, since in both cases it is gone. The two
    // spaces at the end are the separator that stands between the files and the folders.
    EXPECT_EQ(port.lines, (std::vector<std::string>{"C:\\T\\a", "C:\\T\\gone", "C:\\T\\b", "  "}));
    // The clock moves only when the engine pauses, so an equal time proves that not one pause was
    // made.
    EXPECT_EQ(port.clock.now, start);
    EXPECT_TRUE(port.Files().empty());
}

TEST(RemovalEngine, StubbornFilesAreRetriedAboutOnceASecondForFiveSeconds) {
    struct Case {
        const char* what;
        bool readOnly;
        std::uint32_t busyMs;  // held open for this long
        bool isFolder;
        const char* line;
        int attempts;
        std::uint32_t pausedMs;
    };
    // Attempts come at 0, 1000, 2000, 3000, 4000 and 5000 ms. A file held 3000 ms goes at the
    // fourth, after three pauses, and one held 5000 ms at the sixth. If the sixth fails as well,
    // one more pause follows before the file is given up, which makes 6000 ms. A read-only file
    // needs a second attempt because its attribute is cleared only after the first has failed.
    const Case cases[] = {
        {"read-only: second attempt", true, 0, false, "C:\\T\\f", 2, 1000},
        {"held 3 s: fourth attempt", false, 3000, false, "C:\\T\\f", 4, 3000},
        {"held 5 s: still the last attempt", false, 5000, false, "C:\\T\\f", 6, 5000},
        {"held longer", false, 7000, false, "-- C:\\T\\f", 6, 6000},
        {"a folder named as a file", false, 0, true, "-- C:\\T\\f", 6, 6000},
    };
    for (const Case& c : cases) {
        FakeRemoval port;
        if (c.isFolder) {
            port.disk.AddFolder("C:\\T\\f");
        } else {
            port.disk.AddFile("C:\\T\\f", "", 0, c.readOnly ? test::ReadOnlyBit : test::ArchiveBit);
        }
        // With busyMs 0 the hold ends at the present moment and so blocks nothing, which lets all
        // cases share this line.
        port.busyUntil["C:\\T\\f"] = port.clock.now + c.busyMs;
        const std::uint32_t start = port.clock.now;
        RemoveInstalledItems(Job({"C:\\T\\f"}, {}, 0), ProtectedFolders(), port.Ports());
        EXPECT_EQ(port.lines, (std::vector<std::string>{c.line, "  "})) << c.what;
        EXPECT_EQ(port.attempts["C:\\T\\f"], c.attempts) << c.what;
        // Unsigned subtraction gives the right span although the clock wraps: from 4294965296 to
        // 1000 it yields 3000.
        EXPECT_EQ(port.clock.now - start, c.pausedMs) << c.what;
    }
}

TEST(RemovalEngine, TheSeparatorIsWrittenEvenForEmptyLists) {
    FakeRemoval port;
    RemoveInstalledItems(Job({}, {}, 1), ProtectedFolders(), port.Ports());
    // With nothing to remove, the separator is the whole output.
    EXPECT_EQ(port.lines, std::vector<std::string>{"  "});
}

TEST(RemovalEngine, FolderDecisions) {
    struct Case {
        const char* what;
        int askFolders;
        bool answerYes;
        std::vector<std::string> filesInFolder;
        bool folderExists;
        bool asked;
        bool deleted;
    };
    // An empty folder goes without a question, and files whose names start with a dot do not make
    // it count as filled, so they go with it. When asking is off, a folder goes with whatever it
    // holds. A missing folder is not taken for an empty one: with asking on it still brings a
    // question, and any nonzero value, here 7, turns asking on.
    const Case cases[] = {
        {"empty, asking", 1, false, {}, true, false, true},
        {"only dot names count as empty", 1, false, {"C:\\T\\d\\.keep", "C:\\T\\d\\..x"}, true, false, true},
        {"foreign file, Yes", 1, true, {"C:\\T\\d\\mine.txt"}, true, true, true},
        {"foreign file, No", 1, false, {"C:\\T\\d\\mine.txt"}, true, true, false},
        {"foreign file, not asking", 0, false, {"C:\\T\\d\\mine.txt"}, true, false, true},
        {"missing, not asking", 0, false, {}, false, false, true},
        {"missing, asking", 7, false, {}, false, true, false},
    };
    for (const Case& c : cases) {
        FakeRemoval port;
        port.answerYes = c.answerYes;
        if (c.folderExists) port.disk.AddFolder("C:\\T\\d");
        port.AddFiles(c.filesInFolder);
        RemoveInstalledItems(Job({}, {"C:\\T\\d"}, c.askFolders), ProtectedFolders(), port.Ports());
        EXPECT_EQ(port.questions.size(), c.asked ? 1u : 0u) << c.what;
        if (c.asked) {
            // The question puts the folder on a line of its own and without a closing backslash,
            // unlike the progress lines.
            EXPECT_EQ(port.questions[0], "Tool|Delete folder?\nC:\\T\\d") << c.what;
        }
        EXPECT_EQ(port.deletedTrees.size(), c.deleted ? 1u : 0u) << c.what;
        // A folder kept because of the answer gets no line at all, not even one marked with
        // dashes. Those are for what should have gone and stayed.
        EXPECT_EQ(port.lines, c.deleted ? (std::vector<std::string>{"  ", "C:\\T\\d\\"})
                                        : std::vector<std::string>{"  "})
            << c.what;
    }
}

TEST(RemovalEngine, ASubfolderGoesFirstSoItsParentIsEmptyByThen) {
    FakeRemoval port;
    port.AddFolders({"C:\\T", "C:\\T\\sub"});
    port.AddFiles({"C:\\T\\sub\\a", "C:\\T\\UnInstall.exe"});
    RemoveInstalledItems(Job({"C:\\T\\sub\\a", "C:\\T\\UnInstall.exe"}, {"C:\\T\\sub", "C:\\T"}, 1),
                         ProtectedFolders(), port.Ports());
    // Asking is on, so the absence of questions proves that each folder was empty when its turn
    // came. Had C:\T been tried first, it would still have held the subfolder.
    EXPECT_TRUE(port.questions.empty());
    EXPECT_EQ(port.lines, (std::vector<std::string>{"C:\\T\\sub\\a", "C:\\T\\UnInstall.exe", "  ", "C:\\T\\sub\\",
                                                    "C:\\T\\"}));
    EXPECT_TRUE(port.Folders().empty());
}

TEST(RemovalEngine, AParentListedBeforeItsNewSubfoldersInsideAProtectedTreeGoesAfterThem) {
    // A re-installation's log: its newest folder, the earlier installation's
    // folders, then its older new folder.
    const std::string vendor = "C:\\Program Files\\Vendor";
    // The log lists the product's folder before its subfolder called new. Inside a protected tree
    // a folder goes only when empty, so in the log's own order the product's folder would still
    // hold new and would stay, and the vendor's folder with it.
    const std::string dir = vendor + "\\Tool";
    ProtectedFolders protectedFolders;
    protectedFolders.AddTree("C:\\Program Files\\");
    for (int askFolders : {0, 1}) {
        FakeRemoval port;
        port.AddFolders({dir + "\\new\\deep", dir + "\\old"});
        port.AddFiles({dir + "\\new\\deep\\a", dir + "\\old\\b", dir + "\\UnInstall.exe"});
        RemoveInstalledItems(Job({dir + "\\new\\deep\\a", dir + "\\old\\b", dir + "\\UnInstall.exe"},
                                 {dir + "\\new\\deep", dir + "\\old", dir, vendor, dir + "\\new"}, askFolders),
                             protectedFolders, port.Ports());
        // The product's folder and the vendor's folder wait until new has gone, while deep and old
        // keep their places.
        EXPECT_EQ(port.lines, (std::vector<std::string>{dir + "\\new\\deep\\a", dir + "\\old\\b", dir + "\\UnInstall.exe",
                                                        "  ", dir + "\\new\\deep\\", dir + "\\old\\", dir + "\\new\\",
                                                        dir + "\\", vendor + "\\"}));
        EXPECT_TRUE(port.questions.empty());
        // The root of the protected tree itself is left, although it is empty by now.
        EXPECT_TRUE(port.Folders().count("C:\\Program Files"));
        EXPECT_EQ(port.Folders().size(), 1u) << "everything of the product goes, its empty folders too";
    }
}

TEST(RemovalEngine, ALogThatListsEveryFolderBeforeItsParentIsTakenInItsOwnOrder) {
    // Not sorted in any other sense: siblings, folders of other trees and a
    // folder listed twice stay where the log has them.
    const std::vector<std::string> folders = {"C:\\T\\b\\x", "C:\\T\\a", "D:\\U", "C:\\T\\b", "C:\\T\\c\\y",
                                              "C:\\T\\a",   "C:\\T\\c", "C:\\T"};
    FakeRemoval port;
    // The folders b and c are made as missing parents, so they need no entry of their own.
    port.AddFolders({"C:\\T\\b\\x", "C:\\T\\a", "D:\\U", "C:\\T\\c\\y"});
    RemoveInstalledItems(Job({}, folders, 0), ProtectedFolders(), port.Ports());
    std::vector<std::string> expected = {"  "};
    // The folder listed twice gets two lines. By the second time it is already missing, and with
    // asking off a missing folder is reported as gone.
    for (const std::string& folder : folders) expected.push_back(folder + "\\");
    EXPECT_EQ(port.lines, expected);
    EXPECT_TRUE(port.Folders().empty());
}

TEST(RemovalEngine, AProtectedFolderLineIsReportedAsNotRemovedWithoutAQuestion) {
    FakeRemoval port;
    port.AddFiles({"C:\\WINDOWS\\win.ini"});
    ProtectedFolders protectedFolders;
    protectedFolders.Add("C:\\WINDOWS\\");
    protectedFolders.Add("C:\\WINDOWS\\System32\\");
    for (int askFolders : {0, 1}) {
        // Made anew in each round, because C:\T is really deleted in the round before.
        port.AddFolders({"C:\\WINDOWS", "C:\\T"});
        port.lines.clear();
        port.links["C:\\T\\link\\System32"] = "\\\\?\\C:\\WINDOWS\\System32";
        RemoveInstalledItems(Job({}, {"C:\\WINDOWS", "C:\\", "C:\\T\\link\\System32", "C:\\T"}, askFolders),
                             protectedFolders, port.Ports());
        // The root holds every other folder of the log, so it comes last.
        EXPECT_EQ(port.lines, (std::vector<std::string>{"  ", "-- C:\\WINDOWS\\", "-- C:\\T\\link\\System32\\",
                                                        "C:\\T\\", "-- C:\\\\"}));
        // The one free folder is the only one for which a recursive deletion was requested.
        // Deletions of the others were not even tried.
        EXPECT_EQ(port.deletedTrees, std::vector<std::string>{"C:\\T"});
        EXPECT_TRUE(port.questions.empty());
        port.deletedTrees.clear();
    }
    EXPECT_TRUE(port.disk.IsFile("C:\\WINDOWS\\win.ini"));
}

TEST(RemovalEngine, AFileBehindALinkOrOneTheSystemCannotFindForSureIsNotRemoved) {
    FakeRemoval port;
    port.AddFiles({"C:\\T\\link\\a", "C:\\T\\long"});
    port.behindLink = {"C:\\T\\link\\a"};
    // Deleting fails and the system cannot tell whether the path is there.
    port.unknown = {"C:\\T\\long"};
    // Held for a minute, the file outlasts the attempts, which end after about six seconds. With
    // the state unknown, the engine must not take the failure for a file already gone.
    port.busyUntil["C:\\T\\long"] = port.clock.now + 60000;
    RemoveInstalledItems(Job({"C:\\T\\link\\a", "C:\\T\\long"}, {}, 0), ProtectedFolders(), port.Ports());
    EXPECT_EQ(port.lines, (std::vector<std::string>{"-- C:\\T\\link\\a", "-- C:\\T\\long", "  "}));
    // Compare the six attempts a held file gets: trying again cannot change where a path leads.
    EXPECT_EQ(port.attempts["C:\\T\\link\\a"], 1) << "a refusal is final";
    EXPECT_TRUE(port.disk.IsFile("C:\\T\\link\\a"));
}

TEST(RemovalEngine, InsideAProtectedTreeAFolderGoesOnlyWhenEmptyAndNeverWithAQuestion) {
    ProtectedFolders protectedFolders;
    protectedFolders.AddTree("C:\\Program Files\\");
    for (int askFolders : {0, 1}) {
        FakeRemoval port;
        port.AddFolders({"C:\\Program Files\\Tool", "C:\\Program Files\\Vendor"});
        port.AddFiles({"C:\\Program Files\\Vendor\\other.exe"});
        RemoveInstalledItems(Job({}, {"C:\\Program Files\\Tool", "C:\\Program Files\\Vendor"}, askFolders),
                             protectedFolders, port.Ports());
        // The empty folder goes and the filled one is reported as staying, with asking on or off.
        // No recursive deletion is requested for either, so a stranger's file cannot go with the
        // folder.
        EXPECT_EQ(port.lines, (std::vector<std::string>{"  ", "C:\\Program Files\\Tool\\",
                                                        "-- C:\\Program Files\\Vendor\\"}));
        EXPECT_TRUE(port.questions.empty());
        EXPECT_TRUE(port.deletedTrees.empty());
        EXPECT_TRUE(port.disk.IsFile("C:\\Program Files\\Vendor\\other.exe"));
    }
}

TEST(RemovalEngine, AnotherProductsLogItsUninstallerAndItsFilesSurviveARecursiveDelete) {
    FakeRemoval port;
    const std::string other = "C:\\T\\UnInstall1.inf";
    port.AddFolders({"C:\\T", "C:\\T\\sub"});
    port.AddFiles({"C:\\T\\mine.txt", "C:\\T\\theirs.txt", "C:\\T\\sub\\THEIRS.dll", "C:\\T\\loose.txt",
                   other, "C:\\T\\UnInstall1.exe", "C:\\T\\UnInstall.inf"});
    UninstallLog log;
    // The second file is spelt in other letter case than on the disk and must be kept all the
    // same. The log lists itself and its uninstaller, which is what keeps the other product
    // removable.
    log.files = {"C:\\T\\theirs.txt", "c:\\t\\sub\\theirs.dll", other, "C:\\T\\UnInstall1.exe"};
    log.folders = {"C:\\T\\sub"};
    // Replaces the empty file made above under the same path, so the engine now finds a log with
    // content.
    port.disk.AddFile(other, FormatUninstallLog(log));
    RemovalJob job = Job({"C:\\T\\mine.txt"}, {"C:\\T"}, 0);
    // Without this the product's own log, which lies in the same folder, would be taken for
    // another product's and would hold files back.
    job.ownLogPath = "C:\\T\\UnInstall.inf";  // still there: it is no other product's
    RemoveInstalledItems(job, ProtectedFolders(), port.Ports());
    // Files that no other log names, such as loose.txt, go with the folder, and so does the
    // product's own log. What stays is exactly what the other log lists.
    EXPECT_EQ(port.Files(), (std::set<std::string>{"C:\\T\\theirs.txt", "C:\\T\\sub\\THEIRS.dll", other,
                                                   "C:\\T\\UnInstall1.exe"}));
    // The folder was processed but still exists because of the kept files, so its line carries the
    // dashes.
    EXPECT_EQ(port.lines, (std::vector<std::string>{"C:\\T\\mine.txt", "  ", "-- C:\\T\\"}));

    // The other product's log lies above the folder being deleted.
    port.disk.AddFolder("C:\\T\\sub");
    port.lines.clear();
    RemoveInstalledItems(Job({}, {"C:\\T\\sub"}, 0), ProtectedFolders(), port.Ports());
    // The log is not in the deleted folder's tree, so the engine must also look into the folders
    // above it for logs that name files below.
    EXPECT_TRUE(port.disk.IsFile("C:\\T\\sub\\THEIRS.dll"));
    EXPECT_EQ(port.lines, (std::vector<std::string>{"  ", "-- C:\\T\\sub\\"}));

    // Sibling folders share the folder above: its log keeps theirs in both,
    // and the folder is listed once, not once per folder below it.
    port.disk.AddFolder("C:\\T\\sub2");
    port.AddFiles({"C:\\T\\sub2\\theirs.txt"});
    // The log now names a file in each of the two subfolders, so that one reading of it has to
    // serve both.
    log.files.push_back("C:\\T\\sub2\\theirs.txt");
    port.disk.AddFile(other, FormatUninstallLog(log));
    port.lines.clear();
    // Cleared so that the count below covers this removal alone.
    port.listings.clear();
    RemoveInstalledItems(Job({}, {"C:\\T\\sub", "C:\\T\\sub2"}, 0), ProtectedFolders(), port.Ports());
    EXPECT_TRUE(port.disk.IsFile("C:\\T\\sub\\THEIRS.dll"));
    EXPECT_TRUE(port.disk.IsFile("C:\\T\\sub2\\theirs.txt"));
    EXPECT_EQ(port.lines, (std::vector<std::string>{"  ", "-- C:\\T\\sub\\", "-- C:\\T\\sub2\\"}));
    EXPECT_EQ(port.listings["C:\\T"], 1);
}

TEST(RemovalEngine, TheInstallationFolderLeftForAnotherProductGoesWithTheLastOfThem) {
    FakeRemoval port;
    port.AddFolders({"C:\\T", "C:\\T\\left", "C:\\T\\left\\empty"});
    port.AddFiles({"C:\\T\\b.txt", "C:\\T\\UnInstall1.inf"});
    // The job has no folder lines at all. That the folder is removed nonetheless follows from
    // ownLogPath, whose folder is looked at once the files are gone.
    RemovalJob job = Job({"C:\\T\\b.txt", "C:\\T\\UnInstall1.inf"}, {}, 0);
    job.ownLogPath = "C:\\T\\UnInstall1.inf";
    RemoveInstalledItems(job, ProtectedFolders(), port.Ports());
    // Only empty subfolders were left in C:\T, so it goes with them and gets its line after the
    // separator. A folder that still held a file would be somebody else's business.
    EXPECT_EQ(port.lines,
              (std::vector<std::string>{"C:\\T\\b.txt", "C:\\T\\UnInstall1.inf", "  ", "C:\\T\\"}));
    EXPECT_TRUE(port.Folders().empty());
}

TEST(RemovalEngine, UninstallLogNames) {
    // A log's name begins with UnInstall and ends in .inf, in any letter case and with anything
    // between, so numbered logs of further products in the same folder count too.
    for (const char* name : {"UnInstall.inf", "UNINSTALL7.INF", "uninstall x.Inf"}) EXPECT_TRUE(IsUninstallLogName(name));
    for (const char* name : {"UnInstall.exe", "Install.inf", "UnInstall", "a.inf"}) EXPECT_FALSE(IsUninstallLogName(name));
}

// ---- a removal without a person ----

TEST(RemovalSwitches, TheModeTheLogAndHelpAreTheUninstallersSwitchesAndEveryOtherArgumentStays) {
    // The flag given says that at least one argument was taken as a switch, right or wrong. The
    // list others holds the rest in their old order, so the removal run's own arguments keep their
    // positions.
    struct Case {
        std::vector<std::string> arguments;
        bool given;
        RemovalMode mode;
        const char* log;
        bool help;
        std::size_t errors;
        bool modeAsked;
        std::vector<std::string> others;
    };
    // A repeated mode keeps its value but counts as an error. A wrong or missing mode value sets
    // modeAsked and leaves the mode Attended, while /modes is merely an unknown switch. An
    // argument such as /S, which has no colon and is not a known switch, is passed through without
    // an error.
    const Case cases[] = {
        {{}, false, RemovalMode::Attended, "", false, 0, false, {}},
        {{"/Uninstall", "1", "C:\\P\\UnInstall.inf"}, false, RemovalMode::Attended, "", false, 0, false,
         {"/Uninstall", "1", "C:\\P\\UnInstall.inf"}},
        {{"/mode:silent"}, true, RemovalMode::Silent, "", false, 0, true, {}},
        {{"/Uninstall", "1", "C:\\P\\UnInstall.inf", "/MODE:Unattended", "/log:\\\\?\\C:\\l.txt"}, true,
         RemovalMode::Unattended, "\\\\?\\C:\\l.txt", false, 0, true, {"/Uninstall", "1", "C:\\P\\UnInstall.inf"}},
        {{"/log:C:\\a b\\r.log"}, true, RemovalMode::Attended, "C:\\a b\\r.log", false, 0, false, {}},
        {{"/help"}, true, RemovalMode::Attended, "", true, 0, false, {}},
        // Wrong, or Setup's: errors; a wrong mode still says nobody is to be asked.
        {{"/mode:loud"}, true, RemovalMode::Attended, "", false, 1, true, {}},
        {{"/mode"}, true, RemovalMode::Attended, "", false, 1, true, {}},
        {{"/modes:silent"}, true, RemovalMode::Attended, "", false, 1, false, {}},
        {{"/dir:C:\\x", "/components:all"}, true, RemovalMode::Attended, "", false, 2, false, {}},
        {{"/mode:silent", "/mode:silent"}, true, RemovalMode::Silent, "", false, 1, true, {}},
        {{"/S"}, false, RemovalMode::Attended, "", false, 0, false, {"/S"}},
    };
    for (const Case& c : cases) {
        const RemovalSwitches read = ReadRemovalSwitches(c.arguments);
        const std::string what = c.arguments.empty() ? "(none)" : c.arguments.back();
        EXPECT_EQ(read.given, c.given) << what;
        EXPECT_EQ(read.mode, c.mode) << what;
        EXPECT_EQ(read.logPath, c.log) << what;
        EXPECT_EQ(read.help, c.help) << what;
        EXPECT_EQ(read.errors.size(), c.errors) << what;
        EXPECT_EQ(read.modeAsked, c.modeAsked) << what;
        EXPECT_EQ(read.others, c.others) << what;
    }
    EXPECT_EQ(ReadRemovalSwitches({"/dir:C:\\x"}).errors,
              std::vector<std::string>{"/dir:C:\\x: a switch of Setup, not of the uninstaller"});
}

TEST(RemovalSwitches, WhatTheConfirmationRunHandsOnReachesTheRemovalRunAfterItsOwnArguments) {
    struct Case {
        RemovalMode mode;
        const char* log;
        const char* handedOn;
    };
    // An attended run hands on no mode, since that is what the reading side assumes without one. A
    // log path with a space puts quotes around the whole switch, not around the path alone.
    const Case cases[] = {
        {RemovalMode::Attended, "", ""},
        {RemovalMode::Silent, "", "/mode:silent"},
        {RemovalMode::Unattended, "\\\\?\\C:\\logs\\r.log", "/mode:unattended /log:\\\\?\\C:\\logs\\r.log"},
        {RemovalMode::Attended, "C:\\my logs\\r.log", "\"/log:C:\\my logs\\r.log\""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HandedOnSwitches(c.mode, c.log), c.handedOn);
        // The command line has the removal run's arguments first and the switches last, because
        // the earlier ones are read by position.
        const std::string commandLine =
            "T:\\~PB1.TMP\\UnInstall.exe " + RemovalRunParameters(1) + " \"C:\\P Q\\UnInstall.inf\" " + c.handedOn;
        const std::vector<std::string> arguments = SplitCommandLine(commandLine);
        ASSERT_TRUE(IsRemovalRun(arguments)) << commandLine;
        // Skips the program's path, which is no switch. The rest goes through the real splitter
        // and the real reader, so a mistake in quoting shows as a changed path or a stray
        // argument.
        const RemovalSwitches read = ReadRemovalSwitches({arguments.begin() + 1, arguments.end()});
        EXPECT_EQ(read.others, (std::vector<std::string>{"/Uninstall", "1", "C:\\P Q\\UnInstall.inf"})) << commandLine;
        EXPECT_EQ(read.mode, c.mode) << commandLine;
        EXPECT_EQ(read.logPath, c.log) << commandLine;
        EXPECT_TRUE(read.errors.empty()) << commandLine;
    }
}

TEST(RemovalSwitches, TheCallerGetsTheRemovalRunsCodeOrAnIncompleteRemovalForAnyOther) {
    // Codes the removal run is known to give pass through unchanged. Anything else, be it 2, 99 or
    // a value too large for an ordinary code, becomes an incomplete removal, so a run that broke
    // off is never reported as done.
    const std::pair<unsigned long, int> cases[] = {
        {0, ExitDone}, {1, ExitBadStart}, {3, ExitRemovalIncomplete}, {6, ExitNeedsRights},
        {2, ExitRemovalIncomplete}, {99, ExitRemovalIncomplete}, {0xC0000005ul, ExitRemovalIncomplete},
    };
    for (const auto& [removalRun, caller] : cases) EXPECT_EQ(CallersExitCode(removalRun), caller) << removalRun;
    const std::string help = RemovalHelpText();
    // The codes are searched with a line break before and a tab after them, so a digit elsewhere
    // in the text does not pass for an entry of the list.
    for (const char* named : {"/mode:silent", "/mode:unattended", "/log:FILE", "/help", "\n0\t", "\n1\t", "\n3\t",
                              "\n6\t"}) {
        EXPECT_NE(help.find(named), std::string::npos) << named;
    }
}

// The log of a removal on the fake disk, read back line by line.
struct RecordedRemoval {
    RecordedRemoval() {
        port.disk.AddFolder("C:\\Logs");
        // The log is opened on the same fake disk that the removal works on. A failure here is
        // noted with EXPECT, because gtest's fatal assertions cannot be used in a constructor.
        EXPECT_TRUE(log.Open(port.disk, "C:\\Logs\\r.log", nullptr));
    }
    std::vector<std::string> LogLines() const {
        // The first three bytes of the file stand before the first line and are no part of it.
        std::string text = port.disk.Bytes("C:\\Logs\\r.log").substr(3);
        std::vector<std::string> lines;
        // Each round takes one line off the front. Text without a closing line break would be left
        // out, so an unfinished last line shows as a missing one.
        for (std::size_t end; (end = text.find("\r\n")) != std::string::npos; text.erase(0, end + 2)) {
            lines.push_back(text.substr(0, end));
        }
        return lines;
    }
    // Declared before the log, so it is destroyed after it: the log's open file lies on this
    // port's disk and must be gone first.
    FakeRemoval port;
    RunLog log;
};

TEST(RemovalRecord, WithoutAPersonAFolderThatStillHoldsFilesIsKeptAndTheAnswerLogged) {
    for (const bool personAnswers : {false, true}) {
        RecordedRemoval removal;
        FakeRemoval& port = removal.port;
        // The screen would answer Yes in both rounds. That the folder stays in the round without a
        // person therefore shows that the record gave its own answer.
        port.answerYes = true;
        port.AddFiles({"C:\\T\\d\\mine.txt", "C:\\T\\d\\theirs.txt"});
        // Without a person there is no screen to pass the lines on to, and the record writes to
        // the log only.
        RemovalRecord record(personAnswers ? &port : nullptr, removal.log, personAnswers);
        // The record takes the place of the screen, while files and clock remain the fake's.
        // Everything the engine says passes through it.
        RemoveInstalledItems(Job({"C:\\T\\d\\mine.txt"}, {"C:\\T\\d"}, 1), ProtectedFolders(),
                             {port, record, port.clock});
        // The log has one line for each question, so the line break between the question and the
        // folder becomes a space.
        const std::string question = "Question: Tool: Delete folder? C:\\T\\d";
        if (personAnswers) {
            EXPECT_EQ(port.questions.size(), 1u);
            EXPECT_FALSE(port.disk.Exists("C:\\T\\d"));
            EXPECT_EQ(port.lines, (std::vector<std::string>{"C:\\T\\d\\mine.txt", "  ", "C:\\T\\d\\"}));
            EXPECT_EQ(removal.LogLines(),
                      (std::vector<std::string>{"C:\\T\\d\\mine.txt", question, "Answer: Yes", "C:\\T\\d\\"}));
        } else {
            EXPECT_TRUE(port.questions.empty());
            EXPECT_TRUE(port.lines.empty()) << "nothing is shown";
            EXPECT_TRUE(port.disk.Exists("C:\\T\\d\\theirs.txt"));
            // There is no line for the folder itself: as with a person's No, the answer is the
            // only trace of it.
            EXPECT_EQ(removal.LogLines(),
                      (std::vector<std::string>{"C:\\T\\d\\mine.txt", question,
                                                "Answer: No (nobody asked: the folder and what it holds stay)"}));
        }
        EXPECT_EQ(record.ExitCode(), ExitDone) << "a folder kept by the answer is no failure";
    }
}

TEST(RemovalRecord, ALineThatSaysWhatStaysMakesTheRemovalIncomplete) {
    struct Case {
        const char* what;
        bool heldFile;
        bool registrationStays;
        int exitCode;
    };
    const Case cases[] = {
        {"everything gone", false, false, ExitDone},
        {"a file held open", true, false, ExitRemovalIncomplete},
        {"the registration stays", false, true, ExitRemovalIncomplete},
    };
    for (const Case& c : cases) {
        RecordedRemoval removal;
        FakeRemoval& port = removal.port;
        port.AddFiles({"C:\\T\\a", "C:\\T\\b"});
        // A hold of 60000 ms is far longer than the engine keeps trying, so the file is certain to
        // stay.
        if (c.heldFile) port.busyUntil["C:\\T\\b"] = port.clock.now + 60000;
        RemovalRecord record(&port, removal.log, false);
        // Reported before the removal starts, so its line comes first in the log. It marks the run
        // as incomplete although every file and folder goes.
        if (c.registrationStays) record.LeftOver("HKEY_LOCAL_MACHINE\\Key");
        RemoveInstalledItems(Job({"C:\\T\\a", "C:\\T\\b"}, {}, 1), ProtectedFolders(),
                             {port, record, port.clock});
        EXPECT_EQ(record.ExitCode(), c.exitCode) << c.what;
        // The expected log is derived from what was shown: the separator is taken out, and the
        // registration's line, which went to the log and not to the screen, is put in front.
        std::vector<std::string> expected = port.lines;
        expected.erase(std::remove(expected.begin(), expected.end(), "  "), expected.end());
        if (c.registrationStays) expected.insert(expected.begin(), "-- HKEY_LOCAL_MACHINE\\Key");
        EXPECT_EQ(removal.LogLines(), expected) << c.what << ": the log holds each line shown, the separator aside";
        EXPECT_EQ(std::count(port.lines.begin(), port.lines.end(), "-- C:\\T\\b"), c.heldFile ? 1 : 0) << c.what;
    }
}

// ---- a log without a digest ----

// The bounds of a log in C:\Apps\Demo, with the shortcut folders of a user
// and of all users.
UnverifiedLogBounds DemoBounds() {
    UnverifiedLogBounds bounds;
    // The folder is given with and without its closing backslash, and the check has to treat both
    // alike.
    bounds.logFolders = {"C:\\Apps\\Demo\\", "C:\\Apps\\Demo"};
    bounds.ownFiles = {"C:\\Apps\\Demo\\UnInstall.inf", "C:\\Apps\\Demo\\UnInstall.exe"};
    bounds.shortcutFolders = {"C:\\Users\\u\\Desktop\\", "C:\\Users\\u\\Start Menu\\Programs\\",
                              "C:\\Users\\Public\\Desktop\\",
                              "C:\\Users\\u\\AppData\\Microsoft\\Internet Explorer\\Quick Launch\\"};
    return bounds;
}

TEST(UnverifiedLog, OnlyTheProductsFilesAndFoldersAndShortcutsInTheShortcutFoldersLieWithinItsBounds) {
    struct Case {
        const char* line;
        bool inside;
    };
    // A file counts as inside when it lies at any depth below the log's folder, or when it is a
    // shortcut, by its .lnk ending, at any depth below a shortcut folder. Paths are compared as
    // the system names them, so letter case and a trailing dot in a folder's name make no
    // difference, while Demo2 is not taken for a part of Demo.
    const Case files[] = {
        {"C:\\Apps\\Demo\\a.txt", true},
        {"C:\\Apps\\Demo\\sub\\deeper\\b.dll", true},
        {"c:\\APPS\\demo\\c.txt", true},
        {"C:\\Apps\\Demo\\UnInstall.inf", true},
        {"C:\\Apps\\Demo.\\d.txt", true},   // the system drops the trailing dot
        {"C:\\Apps\\Demo", false},           // the folder itself is no file of it
        {"C:\\Apps\\Demo2\\x.txt", false},
        {"C:\\Apps\\x.txt", false},
        {"C:\\Windows\\System32\\kernel32.dll", false},
        {"C:\\Windows\\win.ini", false},
        {"C:\\OtherApp\\other.exe", false},
        {"D:\\Apps\\Demo\\a.txt", false},
        {"\\\\server\\share\\Apps\\Demo\\a.txt", false},
        {"C:\\Users\\u\\Desktop\\Demo.lnk", true},
        {"C:\\Users\\u\\Desktop\\DEMO.LNK", true},
        {"C:\\Users\\u\\Desktop\\letter.doc", false},
        {"C:\\Users\\u\\Desktop\\Demo.lnk.txt", false},
        {"C:\\Users\\u\\Start Menu\\Programs\\Demo\\Demo.LNK", true},
        {"C:\\Users\\u\\Start Menu\\Programs\\Demo\\readme.txt", false},
        {"C:\\Users\\Public\\Desktop\\Demo.lnk", true},
        {"C:\\Users\\u\\AppData\\Microsoft\\Internet Explorer\\Quick Launch\\Demo.lnk", true},
        {"C:\\Users\\u\\AppData\\Microsoft\\other.lnk", false},
        {"C:\\Users\\u\\Documents\\Demo.lnk", false},
    };
    // For folders the rule is narrower: the log's folder and what lies below it. The shortcut
    // folders allow only files, so even a product's own program group is outside.
    const Case folders[] = {
        {"C:\\Apps\\Demo", true},
        {"C:\\Apps\\Demo\\sub", true},
        {"c:\\apps\\demo\\SUB\\deeper", true},
        {"C:\\Apps", false},
        {"C:\\Apps\\Demo2", false},
        {"C:\\OtherApp", false},
        {"C:\\Users\\u\\Desktop", false},
        {"C:\\Users\\u\\Start Menu\\Programs\\Demo", false},
        {"C:\\", false},
    };
    RemovalJob job;
    for (const Case& c : files) job.files.push_back(c.line);
    for (const Case& c : folders) job.folders.push_back(c.line);
    const LinesOutside outside = FindLinesOutside(job, DemoBounds(), ProtectedFolders());
    // The set holds the lines exactly as the job spells them, so the engine can look them up
    // without converting them.
    for (const Case& c : files) EXPECT_EQ(outside.files.count(c.line) == 0, c.inside) << c.line;
    std::vector<std::string> expectedFolders;
    for (const Case& c : folders) {
        if (!c.inside) expectedFolders.push_back(c.line);
    }
    // The folders outside come back as a list in the order of the job, and this comparison checks
    // the order as well.
    EXPECT_EQ(outside.folders, expectedFolders);
}

TEST(UnverifiedLog, ALogInAFolderNeverDeletedHasOnlyItselfAndItsUninstallerThere) {
    // One folder is protected by the tree added below, the other because it is a root, which needs
    // no entry.
    for (const char* folder : {"C:\\Program Files\\", "C:\\"}) {
        SCOPED_TRACE(folder);
        const std::string log = std::string(folder) + "UnInstall.inf";
        UnverifiedLogBounds bounds;
        bounds.logFolders = {folder};
        // Elsewhere everything under the log's folder is the product's. In a folder shared by
        // everybody that would include other products, so here only these two names count.
        bounds.ownFiles = {log, std::string(folder) + "UnInstall.exe"};
        ProtectedFolders protectedFolders;
        protectedFolders.AddTree("C:\\Program Files\\");
        RemovalJob job;
        job.files = {log, std::string(folder) + "UnInstall.exe", std::string(folder) + "Vendor\\tool.exe",
                     std::string(folder) + "a.txt"};
        job.folders = {std::string(folder) + "Vendor"};
        const LinesOutside outside = FindLinesOutside(job, bounds, protectedFolders);
        // The last two files of the job lie in the log's folder and are outside all the same.
        EXPECT_EQ(outside.files, (std::set<std::string>{job.files[2], job.files[3]}));
        EXPECT_EQ(outside.folders, job.folders);
    }
}

TEST(UnverifiedLog, LinesOutsideKeepTheirPlaceAsNotRemovedAndNothingOfThemIsTouched) {
    for (int askFolders : {0, 1}) {
        SCOPED_TRACE(askFolders);
        FakeRemoval port;
        const std::vector<std::string> foreign = {"C:\\Windows\\System32\\kernel32.dll", "C:\\OtherApp\\other.exe",
                                                  "C:\\Users\\u\\Desktop\\letter.doc"};
        port.AddFiles(foreign);
        port.AddFiles({"C:\\OtherApp\\data\\1.dat", "C:\\Apps\\Demo\\a.txt", "C:\\Apps\\Demo\\sub\\b.txt",
                       "C:\\Apps\\Demo\\UnInstall.inf", "C:\\Users\\u\\Desktop\\Demo.lnk"});
        // No line of the log names this file. It lies in a folder of the product and goes with it,
        // while mine.txt on the desktop has to stay.
        port.disk.AddFile("C:\\Apps\\Demo\\sub\\unlisted.txt", "the user's");
        port.disk.AddFile("C:\\Users\\u\\Desktop\\mine.txt", "the user's");
        RemovalJob job = Job({"C:\\Apps\\Demo\\a.txt", foreign[0], "C:\\Apps\\Demo\\sub\\b.txt", foreign[1],
                              "C:\\Users\\u\\Desktop\\Demo.lnk", foreign[2], "C:\\Apps\\Demo\\UnInstall.inf"},
                             {"C:\\Apps\\Demo\\sub", "C:\\OtherApp", "C:\\Users\\u\\Desktop", "C:\\Apps\\Demo"},
                             askFolders);
        job.ownLogPath = "C:\\Apps\\Demo\\UnInstall.inf";
        port.answerYes = true;
        // Works like RemoveInstalledItems, but the lines that FindLinesOutside reports are only
        // written down and not acted upon.
        RemoveWithinBounds(job, DemoBounds(), ProtectedFolders(), port.Ports());
        // Each line keeps its place in the list, whether carried out or not, so what is shown can
        // be compared with the log line by line.
        EXPECT_EQ(port.lines, (std::vector<std::string>{
                                  "C:\\Apps\\Demo\\a.txt", "-- " + foreign[0], "C:\\Apps\\Demo\\sub\\b.txt",
                                  "-- " + foreign[1], "C:\\Users\\u\\Desktop\\Demo.lnk", "-- " + foreign[2],
                                  "C:\\Apps\\Demo\\UnInstall.inf", "  ", "C:\\Apps\\Demo\\sub\\",
                                  "-- C:\\OtherApp\\", "-- C:\\Users\\u\\Desktop\\", "C:\\Apps\\Demo\\"}));
        // The count is 0 because the deletion was never tried. A file that merely could not be
        // deleted would have a higher count.
        for (const std::string& file : foreign) EXPECT_EQ(port.attempts[file], 0) << file;
        EXPECT_EQ(port.Files(), (std::set<std::string>{foreign[0], foreign[1], foreign[2], "C:\\OtherApp\\data\\1.dat",
                                                       "C:\\Users\\u\\Desktop\\mine.txt"}));
        // Only the product's folder that still held a file was asked about.
        EXPECT_EQ(port.questions.size(), askFolders != 0 ? 1u : 0u);
        // The first folder still held unlisted.txt and was the one asked about. By the time the
        // second was reached it was empty, so it needed no question.
        EXPECT_EQ(port.deletedTrees, (std::vector<std::string>{"C:\\Apps\\Demo\\sub", "C:\\Apps\\Demo"}));
    }
}

TEST(UnverifiedLog, TheBoundsAreTheLogsFolderInEachFormItsOwnFilesAndTheShortcutFolders) {
    test::FakeSystem system;
    system.specialFolders = {{ShellDesktop, "C:\\Users\\u\\Desktop"}, {ShellPrograms, "C:\\Users\\u\\Programs"},
                             {ShellAppData, "C:\\Users\\u\\AppData"}, {ShellCommonDesktop, "C:\\Users\\Public\\Desktop"},
                             {ShellCommonPrograms, "C:\\ProgramData\\Programs"}};
    test::FakeFileSystem disk;
    disk.AddFolder("C:\\Apps\\Demo");
    // Lets the same log be reached as Q: and as C:, which is how a replaced drive letter appears.
    disk.AddFolderLink("Q:", "C:");
    const UnverifiedLogBounds bounds = BoundsOfLog(system, disk, "Q:\\Apps\\Demo\\UnInstall.inf", "UnInstall.exe");
    // The first form is the folder as the caller spelt it. The second is what it resolves to, in
    // the comparable form: lower case and without a closing backslash.
    EXPECT_EQ(bounds.logFolders, (std::vector<std::string>{"Q:\\Apps\\Demo\\", "c:\\apps\\demo"}));
    // The log and its uninstaller keep the caller's spelling, and the uninstaller is assumed to
    // lie beside the log.
    EXPECT_EQ(bounds.ownFiles, (std::vector<std::string>{"Q:\\Apps\\Demo\\UnInstall.inf", "Q:\\Apps\\Demo\\UnInstall.exe"}));
    // Each folder gets its closing backslash, also where the system gives it without one, so that
    // a comparison of beginnings cannot stop in the middle of a name.
    EXPECT_EQ(bounds.shortcutFolders,
              (std::vector<std::string>{"C:\\Users\\u\\Desktop\\", "C:\\Users\\Public\\Desktop\\", "C:\\Users\\u\\Programs\\",
                                        "C:\\ProgramData\\Programs\\",
                                        std::string("C:\\Users\\u\\AppData\\") + QuickLaunchSuffix}));
}

// The digest as an installation stored it, under the log's canonical path;
// the log and its uninstaller on the fake disk, which also names C: as Q:.
class LogTrustTest : public ::testing::Test {
protected:
    LogTrustTest() {
        log.productName = "Demo";
        log.files = {"C:\\Apps\\Demo\\UnInstall.exe", "C:\\Apps\\Demo\\UnInstall.inf"};
        log.folders = {"C:\\Apps\\Demo"};
        disk.AddFile("C:\\Apps\\Demo\\UnInstall.exe", "program");
        // A real program in another folder, so that a registration naming it is refused for its
        // place and not because the file is missing.
        disk.AddFile("C:\\Apps\\Other\\UnInstall.exe", "program");
        disk.AddFolderLink("Q:", "C:");
    }
    // Without a digest this stands for a log that was only written to disk. The digest is computed
    // over the very text that is written, since a single differing byte would make the log count
    // as changed.
    void Install(bool withDigest) {
        disk.AddFile(LogPath, FormatUninstallLog(log));
        if (withDigest) {
            ASSERT_TRUE(StoreLogDigest(registry, messages, LogPath, FormatUninstallLog(log)));
        }
    }
    void Register(const std::string& uninstallString) {
        // The key is named after the product, and the log's first line has to give the same name
        // for the registration to be found.
        registry.AddString(HkeyLocalMachine, UninstallKeyPath("Demo"), UninstallStringValue, uninstallString);
    }
    // The log as the uninstaller reads it through this spelling.
    LogTrust Judge(const std::string& folder) {
        const std::string path = folder + "UnInstall.inf";
        // The open file is used both to read the bytes and to find the paths its digest may be
        // stored under, so both concern the same file even if the path came to name another.
        const std::unique_ptr<PortFile> held = disk.OpenForReading(path);
        std::string bytes;
        EXPECT_TRUE(held && ReadWholeOpenFile(*held, MaxLogBytes, bytes));
        // Takes the uninstaller from the same folder and in the same spelling as the log, as a
        // caller started through a replaced drive letter would.
        return JudgeLog(registry, disk, LogDigestPaths(held.get(), disk, path), bytes, folder + "UnInstall.exe");
    }

    const std::string LogPath = "C:\\Apps\\Demo\\UnInstall.inf";
    UninstallLog log;
    test::FakeFileSystem disk;
    test::FakeRegistry registry;
    test::RecordingMessages messages;
};

TEST_F(LogTrustTest, ADigestDecidesUnderEverySpellingOfTheLog) {
    Install(true);
    for (const char* folder : {"C:\\Apps\\Demo\\", "q:\\apps\\DEMO\\"}) {
        SCOPED_TRACE(folder);
        EXPECT_EQ(Judge(folder), LogTrust::Verified);
        // Adds one line to the log and leaves the stored digest as it was. The log stays
        // well-formed, so only the digest can give it away.
        UninstallLog tampered = log;
        tampered.files.push_back("C:\\Windows\\win.ini");
        disk.AddFile(LogPath, FormatUninstallLog(tampered));
        EXPECT_EQ(Judge(folder), LogTrust::Refused);
        // Not whole: refused, whatever its digest says.
        disk.AddFile(LogPath, FormatUninstallLog(log).substr(0, 20));
        EXPECT_EQ(Judge(folder), LogTrust::Refused);
        // Puts the good log back, because the next round begins by expecting it to be verified
        // through the other spelling.
        disk.AddFile(LogPath, FormatUninstallLog(log));
    }
}

TEST_F(LogTrustTest, WithoutADigestOnlyTheRegistrationOfThisUninstallerInTheLogsFolderLetsItBeObeyed) {
    Install(false);
    struct Case {
        const char* what;
        const char* registered;   // nullptr: no registration
        LogTrust trust;
    };
    // The registered command may be quoted or not and may have spaces around it, but it has to
    // lead to this very uninstaller, whatever the letter case or drive letter. Even a match gives
    // only Unverified, which is less than a digest gives.
    const Case cases[] = {
        {"no registration", nullptr, LogTrust::Refused},
        {"this uninstaller", "\"C:\\Apps\\Demo\\UnInstall.EXE\"", LogTrust::Unverified},
        {"this uninstaller, without quotes", "  C:\\apps\\demo\\uninstall.exe ", LogTrust::Unverified},
        {"this uninstaller, through the other drive letter", "\"Q:\\Apps\\Demo\\UnInstall.EXE\"", LogTrust::Unverified},
        {"another folder's uninstaller", "\"C:\\Apps\\Other\\UnInstall.EXE\"", LogTrust::Refused},
        {"another name in this folder", "\"C:\\Apps\\Demo\\UnInstall1.EXE\"", LogTrust::Refused},
        {"empty", "", LogTrust::Refused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes what the case before registered. Without it the first case would be fine but the
        // later ones could depend on their order.
        RegistryDeleteKeyTree(registry, HkeyLocalMachine, UninstallKeyPath("Demo"), "");
        if (c.registered != nullptr) Register(c.registered);
        EXPECT_EQ(Judge("C:\\Apps\\Demo\\"), c.trust);
        EXPECT_EQ(Judge("Q:\\Apps\\Demo\\"), c.trust);
    }
    // Line 1 names the product whose registration is looked at.
    Register("\"C:\\Apps\\Demo\\UnInstall.EXE\"");
    // The registration of Demo is in place and names the right uninstaller. The log now claims to
    // be another product's, for which nothing is registered, and so is refused.
    UninstallLog other = log;
    other.productName = "Other";
    disk.AddFile(LogPath, FormatUninstallLog(other));
    EXPECT_EQ(Judge("C:\\Apps\\Demo\\"), LogTrust::Refused);
}

TEST_F(LogTrustTest, EachJudgementSaysWhyInTheRunsLog) {
    auto judge = [this] {
        const std::unique_ptr<PortFile> held = disk.OpenForReading(LogPath);
        std::string bytes;
        EXPECT_TRUE(held && ReadWholeOpenFile(*held, MaxLogBytes, bytes));
        return JudgeLogWithReason(registry, disk, LogDigestPaths(held.get(), disk, LogPath), bytes,
                                  "C:\\Apps\\Demo\\UnInstall.exe");
    };
    auto expect = [&](LogTrust trust, LogTrustReason reason, const char* start) {
        const LogJudgement judgement = judge();
        EXPECT_EQ(judgement.trust, trust) << start;
        EXPECT_EQ(judgement.reason, reason) << start;
        // Searching backwards from position 0 can match only at the beginning, so this checks how
        // the text starts and leaves its further wording open.
        EXPECT_EQ(LogJudgementText(judgement.reason).rfind(start, 0), 0u) << LogJudgementText(judgement.reason);
    };
    // The steps build on each other: no digest and no registration, then the registration, then
    // the digest on top of it, then a log that no longer fits.
    Install(false);
    expect(LogTrust::Refused, LogTrustReason::NeitherDigestNorRegistration, "refused: without a digest");
    Register("\"C:\\Apps\\Demo\\UnInstall.EXE\"");
    expect(LogTrust::Unverified, LogTrustReason::RegisteredWithoutDigest, "unverified:");
    Install(true);
    expect(LogTrust::Verified, LogTrustReason::DigestMatches, "verified:");
    UninstallLog tampered = log;
    tampered.files.push_back("C:\\Windows\\win.ini");
    disk.AddFile(LogPath, FormatUninstallLog(tampered));
    // The registration is still there and would have been enough without a digest. Once a digest
    // exists and differs, it decides alone.
    expect(LogTrust::Refused, LogTrustReason::DigestDiffers, "refused: it does not match");
    disk.AddFile(LogPath, "Demo\r\n");
    // The text is too short to be a log, and that is found before its digest is compared, so the
    // reason is NotWhole and not DigestDiffers.
    expect(LogTrust::Refused, LogTrustReason::NotWhole, "refused: not a whole log");
}

// ---- the order of the folders ----

TEST(FolderOrder, AFolderMovesBehindEveryListedFolderInsideItAndNothingElseMoves) {
    using Folders = std::vector<std::string>;
    // A folder is moved only when something inside it is listed later, and then to right behind
    // the last such entry. With A, Z, A\B, Y, A\C the folder A goes behind A\C while Z and Y keep
    // their order. Of two equal entries, the one before the subfolder moves and the one after it
    // stays.
    const std::pair<Folders, Folders> cases[] = {
        {{}, {}},
        {{"C:\\A\\B\\C", "C:\\A\\B", "C:\\X", "C:\\A"}, {"C:\\A\\B\\C", "C:\\A\\B", "C:\\X", "C:\\A"}},
        // As a re-installation merges its log.
        {{"C:\\V\\P\\new\\deep", "C:\\V\\P\\old", "C:\\V\\P", "C:\\V", "C:\\V\\P\\new"},
         {"C:\\V\\P\\new\\deep", "C:\\V\\P\\old", "C:\\V\\P\\new", "C:\\V\\P", "C:\\V"}},
        {{"C:\\A", "C:\\A\\B", "C:\\A\\B\\C"}, {"C:\\A\\B\\C", "C:\\A\\B", "C:\\A"}},
        {{"C:\\A", "C:\\Z", "C:\\A\\B", "C:\\Y", "C:\\A\\C"}, {"C:\\Z", "C:\\A\\B", "C:\\Y", "C:\\A\\C", "C:\\A"}},
        // Compared as the file system names folders.
        {{"c:\\tool", "C:\\TOOL\\Bin", "C:/Tool/doc."}, {"C:\\TOOL\\Bin", "C:/Tool/doc.", "c:\\tool"}},
        // Names that only begin alike are not inside one another.
        {{"C:\\a", "C:\\ab", "C:\\a b", "C:\\a\\x"}, {"C:\\ab", "C:\\a b", "C:\\a\\x", "C:\\a"}},
        {{"C:\\ab\\x", "C:\\a", "C:\\a b\\x"}, {"C:\\ab\\x", "C:\\a", "C:\\a b\\x"}},
        // Another drive, another share.
        {{"D:\\a", "C:\\a\\b", "\\\\s\\x\\a", "\\\\s\\y\\a\\b"}, {"D:\\a", "C:\\a\\b", "\\\\s\\x\\a", "\\\\s\\y\\a\\b"}},
        {{"\\\\s\\x\\a", "\\\\s\\x\\a\\b"}, {"\\\\s\\x\\a\\b", "\\\\s\\x\\a"}},
        // A folder listed twice is not inside itself; each goes behind what is.
        {{"C:\\a", "C:\\x", "C:\\a"}, {"C:\\a", "C:\\x", "C:\\a"}},
        {{"C:\\a", "C:\\a\\b", "C:\\x", "C:\\a"}, {"C:\\a\\b", "C:\\a", "C:\\x", "C:\\a"}},
    };
    for (const auto& [folders, ordered] : cases) {
        EXPECT_EQ(OrderDeepestFirst(folders), ordered) << (folders.empty() ? "(none)" : folders.front());
    }
}

TEST(FolderOrder, ThousandsOfFoldersListedParentsFirstComeBackDeepestFirstAndStable) {
    // Three levels of 24 folders, each parent listed before what it holds,
    // with a folder of another tree after every one.
    std::vector<std::string> folders;
    // Makes 24 top folders, 24 others, 576 middle and 13824 deep ones, with C:\P at the end 14449
    // in all. At this size a method that compares every pair of folders would take noticeably
    // long.
    for (int a = 0; a < 24; ++a) {
        const std::string top = "C:\\P\\a" + std::to_string(a);
        folders.push_back(top);
        folders.push_back("D:\\other" + std::to_string(a));
        for (int b = 0; b < 24; ++b) {
            const std::string middle = top + "\\b" + std::to_string(b);
            folders.push_back(middle);
            for (int c = 0; c < 24; ++c) folders.push_back(middle + "\\c" + std::to_string(c));
        }
    }
    folders.push_back("C:\\P");
    const std::vector<std::string> ordered = OrderDeepestFirst(folders);
    ASSERT_EQ(ordered.size(), folders.size());
    std::map<std::string, std::size_t> place;
    for (std::size_t i = 0; i < ordered.size(); ++i) place[ordered[i]] = i;
    // Every name is different, so as many places as folders shows that none was lost or doubled.
    ASSERT_EQ(place.size(), folders.size());
    for (const std::string& folder : folders) {
        const std::string parent = folder.substr(0, folder.rfind('\\'));
        // The folders on D: have a parent that is not listed, and so has C:\P. For them there is
        // nothing to compare.
        if (place.count(parent)) {
            EXPECT_LT(place[folder], place[parent]) << folder;
        }
    }
    // Each top folder right behind its last folder, the other trees unmoved
    // among themselves and behind the top folder before them.
    EXPECT_EQ(ordered.front(), "D:\\other0");
    EXPECT_EQ(ordered[1], "C:\\P\\a0\\b0\\c0");
    // In the input a1 stood between a0's last folder and other1. It has moved behind its own last
    // folder, so other1 now follows a0 directly.
    EXPECT_EQ(place["C:\\P\\a0"] + 1, place["D:\\other1"]);
    EXPECT_EQ(ordered.back(), "C:\\P");
}

// ---- protected folders ----

TEST(ProtectedFolders, RootsSystemFoldersAndWhatHoldsThemAreProtected) {
    ProtectedFolders folders;
    folders.Add("C:\\WINDOWS\\");
    folders.Add("C:\\WINDOWS\\system32\\");
    folders.Add("C:\\Program Files\\");
    folders.Add("C:\\Documents and Settings\\me\\Desktop\\");
    folders.Add("C:\\Documents and Settings\\me\\");
    // Must add nothing. If the empty name were kept, it could match paths that have nothing to do
    // with it.
    folders.Add("");  // a folder the system could not name
    folders.Add("C:\\Documents and Settings\\");
    folders.Add("C:\\Documents and Settings\\Other User\\");
    // Paths are compared after slashes are unified, dot parts resolved and trailing dots and
    // spaces dropped, so Tool\..\Windows is recognised as the Windows folder. Roots of drives and
    // shares are protected without being added. What lies inside an added folder is not, unless it
    // was added itself, as system32 was and Temp was not.
    const std::pair<const char*, bool> cases[] = {
        {"C:\\", true},
        {"C:", true},
        {"d:\\", true},
        {"D:/", true},
        {"\\", true},
        {"\\\\server\\share", true},
        {"\\\\server\\share\\", true},
        {"\\\\server", true},
        {"\\\\?\\C:\\", true},
        {"c:\\windows", true},
        {"C:\\WINDOWS\\", true},
        {"C:\\Windows. ", true},
        {"C:\\Windows\\System32", true},
        {"C:\\Windows\\Fonts\\..\\System32\\.", true},
        {"C:\\Tool\\..\\Windows", true},
        {"C:/Program Files", true},
        {"C:\\Documents and Settings", true},
        {"C:\\Documents and Settings\\me\\Desktop", true},
        {"C:\\Documents and Settings\\Other User", true},
        {"C:\\Windows\\Temp", false},
        {"C:\\Program Files\\Tool", false},
        {"C:\\Program Files\\Tool\\..\\..\\Program Files\\Tool", false},
        {"C:\\Documents and Settings\\me\\Desktop\\Tool", false},
        {"C:\\Documents and Settings\\me\\Application Data\\Tool", false},
        {"C:\\WINDOWS2", false},
        {"D:\\Windows", false},
        {"\\\\server\\share\\Tool", false},
        {"Tool", false},  // relative: made absolute by the caller first
    };
    for (const auto& [path, expected] : cases) EXPECT_EQ(folders.Contains(path), expected) << path;
}

TEST(ProtectedFolders, AProfileDirectlyInARootProtectsOnlyItself) {
    ProtectedFolders folders;
    // The tree starts at the profile itself. Its parent is the root of the drive, and if that
    // counted as a tree as well, every folder on D: could go only when empty.
    folders.AddTree("D:\\me\\");
    EXPECT_TRUE(folders.Contains("D:\\me"));
    EXPECT_FALSE(folders.Contains("D:\\Tool"));
    EXPECT_EQ(folders.Guard("D:\\Tool"), FolderGuard::Free);
}

TEST(ProtectedFolders, InsideATreeFoldersGoOnlyWhenEmptyAndAFolderBesideAProfileIsNoProfile) {
    ProtectedFolders folders;
    folders.AddTree("C:\\Users\\");
    folders.AddTree("C:\\Users\\me\\");
    folders.AddTree("C:\\Program Files\\");
    folders.AddTree("C:\\ProgramData\\");
    const std::pair<const char*, FolderGuard> cases[] = {
        {"C:\\Users", FolderGuard::Never},
        {"C:\\Users\\me", FolderGuard::Never},
        {"C:\\Users\\Tools", FolderGuard::OnlyWhenEmpty},
        {"C:\\Users\\me\\AppData\\Vendor", FolderGuard::OnlyWhenEmpty},
        {"C:\\Program Files\\Other Vendor", FolderGuard::OnlyWhenEmpty},
        {"c:\\programdata\\Vendor\\x", FolderGuard::OnlyWhenEmpty},
        {"C:\\Games\\X", FolderGuard::Free},
        {"C:\\", FolderGuard::Never},
    };
    for (const auto& [path, guard] : cases) EXPECT_EQ(folders.Guard(path), guard) << path;
}

TEST(UninstallKeyPath, NamesTheProductsKeyButNeverTheListItself) {
    EXPECT_EQ(UninstallKeyPath("Tool 1.0"), "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tool 1.0");
    // An empty name, or one of backslashes only, would lead to the Uninstall key that holds the
    // entries of all products, and deleting that tree would remove them all. The empty result
    // tells the caller that there is no key to touch.
    EXPECT_EQ(UninstallKeyPath(""), "");
    EXPECT_EQ(UninstallKeyPath("\\"), "");
    EXPECT_EQ(UninstallKeyPath("\\\\"), "");
}

// ---- self-delete batch ----

TEST(SelfDeleteBatch, LiesInsideTheFolderNamedAfterIt) {
    // The stem is the folder without its closing backslash. The batch's name repeats the folder's
    // last part, so the whole path can be worked out from the folder alone.
    EXPECT_EQ(BatchStem("C:\\TEMP\\~PB3F.TMP\\"), "C:\\TEMP\\~PB3F.TMP");
    EXPECT_EQ(TempFolderName("C:\\TEMP\\~PB3F.TMP\\"), "~PB3F.TMP");
    EXPECT_EQ(SelfDeleteBatchPath("C:\\TEMP\\~PB3F.TMP\\"), "C:\\TEMP\\~PB3F.TMP\\~PB3F.TMP-del.bat");
    // Special characters in the folders above do not matter here, since only the last part of the
    // path goes into the batch's name.
    EXPECT_EQ(FolderPart(SelfDeleteBatchPath("C:\\a&b %x%\\~PB3F.TMP\\")), "C:\\a&b %x%\\~PB3F.TMP\\");
}

TEST(SelfDeleteBatch, OnlyNamesAsTheTemporaryFoldersAreMadeCountAsMade) {
    // The name has to start with ~PB in capitals, then letters or digits, then .TMP in any letter
    // case. Spaces and the characters that the command interpreter treats specially are out,
    // because the name is later put on a command line without quotes.
    const std::pair<const char*, bool> cases[] = {
        {"~PB3F.TMP", true},   {"~PB3f.tmp", true},    {"~PBFFFF.TMP", true}, {"~PBSWAP.TMP", true},
        {"~PB", false},        {"PB3F.TMP", false},    {"~pb3F.TMP", false},  {"~PB3F TMP", false},
        {"~PB3F&x.TMP", false}, {"~PB%x%.TMP", false}, {"~PB3F^.TMP", false}, {"~PB3F-del.bat", false},
        {"~PB3F\\x", false},   {"", false},
    };
    for (const auto& [name, made] : cases) EXPECT_EQ(IsMadeTempFolderName(name), made) << name;
}

TEST(SelfDeleteBatch, PathsAreQuotedAndPercentSignsDoubled) {
    // Inside quotes the interpreter takes an ampersand, a caret and brackets as plain characters.
    // A percent sign would still start a variable, and in a batch file doubling it gives one
    // literal sign.
    const std::pair<const char*, const char*> cases[] = {
        {"C:\\TEMP\\x", "\"C:\\TEMP\\x\""},
        {"C:\\a b\\x", "\"C:\\a b\\x\""},
        {"C:\\100%\\%TEMP%\\x", "\"C:\\100%%\\%%TEMP%%\\x\""},
        {"C:\\a&b!c^d(e)\\x", "\"C:\\a&b!c^d(e)\\x\""},
    };
    for (const auto& [path, literal] : cases) EXPECT_EQ(BatchLiteral(path), literal) << path;
}

TEST(SelfDeleteBatch, FromInsideItsFolderDeletesBothCopiesInABoundedPausedLoopThenLeavesTheFolder) {
    // The folder has a space, a percent sign, an ampersand and an exclamation mark, and the system
    // folder ends in a percent sign, so both paths need the quoting and the doubling.
    const std::string text = SelfDeleteBatchText("C:\\T %1 &!\\~PB3F.TMP\\", "UnInstall1.exe", "UnInstall1.INF",
                                                 "C:\\WIN 100%\\system32\\");
    const std::string program = "\"C:\\T %%1 &!\\~PB3F.TMP\\UnInstall1.exe\"";
    const std::string log = "\"C:\\T %%1 &!\\~PB3F.TMP\\UnInstall1.INF\"";
    // The loop deletes both files and leaves as soon as neither exists. Otherwise it counts and
    // waits: two pings to the own machine take about a second, so 300 rounds make some five
    // minutes before it gives up. The last line steps out of the folder, because Windows cannot
    // remove a folder that is a process's current one.
    EXPECT_EQ(text,
              "@echo off\r\n"
              "cd /d \"C:\\T %%1 &!\\~PB3F.TMP\"\r\n"
              "set round=0\r\n"
              ":marke\r\n"
              "del " + program + "\r\n"
              "del " + log + "\r\n"
              "if exist " + program + " goto warten\r\n"
              "if exist " + log + " goto warten\r\n"
              "goto ende\r\n"
              ":warten\r\n"
              "set /a round+=1\r\n"
              "if %round% GTR 300 goto ende\r\n"
              "\"C:\\WIN 100%%\\system32\\ping.exe\" -n 2 127.0.0.1 >nul\r\n"
              "goto marke\r\n"
              ":ende\r\n"
              "cd .. & exit /b\r\n");
}

TEST(SelfDeleteBatch, TheCommandLineNamesOnlyTheFoldersOwnNameAndTheSystemsPing) {
    // The folder appears by its bare name, so the interpreter has to be started in the folder
    // above. After the batch it tries up to ten times to remove the folder, with a pause of about
    // a second after each failure. Delayed expansion is off, so an exclamation mark stays a plain
    // character.
    EXPECT_EQ(InterpreterParameters("C:\\a&b %x% !y!\\~PB3F.TMP\\", "C:\\WINDOWS\\system32\\"),
              "/D /E:ON /V:OFF /C call ~PB3F.TMP\\~PB3F.TMP-del.bat & for /L %i in (1,1,10) do "
              "(if exist ~PB3F.TMP (rmdir /S /Q ~PB3F.TMP & if exist ~PB3F.TMP "
              "\"C:\\WINDOWS\\system32\\ping.exe\" -n 2 127.0.0.1 >nul ) )");
    // Nothing that the command line would read as more than a name.
    const std::pair<const char*, const char*> refused[] = {
        {"C:\\TEMP\\x&y\\", "C:\\WINDOWS\\system32\\"},
        {"C:\\TEMP\\~PB3F TMP\\", "C:\\WINDOWS\\system32\\"},
        {"C:\\TEMP\\~PB3F.TMP\\", "C:\\WIN%x%\\system32\\"},
        {"C:\\TEMP\\~PB3F.TMP\\", ""},
        {"", "C:\\WINDOWS\\system32\\"},
    };
    for (const auto& [folder, systemFolder] : refused) {
        // An empty result means that no interpreter can be started this way. A percent sign in the
        // system folder is refused here although the batch text allows it, because doubling works
        // only in batch files and not on a command line.
        EXPECT_EQ(InterpreterParameters(folder, systemFolder), "") << folder << " " << systemFolder;
    }
}

TEST(SelfDeleteBatch, ABatchThatCannotStartLeavesWhatCannotGoNowForTheRestartInOrder) {
    const std::string folder = "C:\\TEMP\\~PB3F.TMP\\";
    for (const bool running : {false, true}) {
        test::FakeFileSystem disk;
        // Makes the fake disk accept removals that are put off until the restart, and list them in
        // the order they came.
        disk.takesRestartRemovals = true;
        disk.AddFile(folder + "UnInstall1.exe", "program");
        disk.AddFile(folder + "UnInstall1.INF", "log");
        disk.AddFile(SelfDeleteBatchPath(folder), "batch");
        // A running program's file cannot be deleted.
        if (running) disk.RefuseDeletion(folder + "UnInstall1.exe", 1);
        // Tries the program, the log and the batch at once, and puts off only what could not go.
        RemoveCopiesNowOrAtRestart(disk, folder, "UnInstall1.exe", "UnInstall1.INF");
        if (running) {
            // The program has to come before its folder, since at the restart a folder can be
            // removed only when it is empty. The log and the batch are gone already and are not
            // listed.
            EXPECT_EQ(disk.restartRemovals,
                      (std::vector<std::string>{folder + "UnInstall1.exe", "C:\\TEMP\\~PB3F.TMP"}));
            EXPECT_EQ(disk.AllPaths(), (std::vector<std::string>{"C:\\TEMP", "C:\\TEMP\\~PB3F.TMP",
                                                                  folder + "UnInstall1.exe"}));
        } else {
            // When everything can be deleted at once, the folder goes too and nothing is left for
            // the restart.
            EXPECT_TRUE(disk.restartRemovals.empty());
            EXPECT_EQ(disk.AllPaths(), std::vector<std::string>{"C:\\TEMP"});
        }
    }
}

TEST(SelfDeleteBatch, WithoutTheBatchTheMovedInstalledUninstallerGoesBeforeTheFolderToo) {
    const std::string folder = "C:\\TEMP\\~PB3F.TMP\\";
    test::FakeFileSystem disk;
    disk.takesRestartRemovals = true;
    disk.AddFile(folder + "UnInstall.exe", "program");
    // A second program can lie in the folder besides the two copies, and the folder cannot go
    // while it is there.
    disk.AddFile(folder + MovedUninstallerName, "the confirmation run's program");
    disk.RefuseDeletion(folder + MovedUninstallerName, 1);
    // The log named here was never put on the disk, and a missing file must neither stop the
    // removal nor be listed for the restart.
    RemoveCopiesNowOrAtRestart(disk, folder, "UnInstall.exe", "UnInstall.INF");
    EXPECT_EQ(disk.restartRemovals,
              (std::vector<std::string>{folder + MovedUninstallerName, "C:\\TEMP\\~PB3F.TMP"}));
    // The copy that can be deleted goes at once, even though another file in the folder has to
    // wait.
    EXPECT_FALSE(disk.Exists(folder + "UnInstall.exe"));
}

}  // namespace
}  // namespace suite
