// The installation over an in-memory disk and registry: the driver's steps,
// the entry installer's files and questions, the fatal-error report, the
// rollback journal, the shortcuts and the uninstall log writer.

#include "setup/install_driver.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>
#include <memory>

#include "common/install_journal.h"
#include "common/log_digest.h"
#include "common/path_names.h"
#include "common/sha256.h"
#include "common/text.h"
#include "common/uninstall_log.h"
#include "container/crc32.h"
#include "setup/folder_source.h"
#include "setup/image_source.h"
#include "setup/registration_values.h"
#include "tests/support/single_file_layout.h"
#include "tests/unit/fake_file_system.h"
#include "tests/support/memory_byte_source.h"
#include "tests/unit/pack_builder.h"

namespace suite {
namespace {

using test::ArchiveBit;
using test::FakeClock;
using test::FakeDiskSystem;
using test::FakeFileSystem;
using test::HiddenBit;
using test::ReadOnlyBit;
using Lines = std::vector<std::string>;

// Stands in for the pages and message boxes. It keeps what the installation says in events, in
// call order, and answers questions from queues that a test fills beforehand. A question without a
// queued answer marks the test as failed but still returns a negative answer, so the run goes on
// to its end instead of crashing on an empty queue.
class FakeUi : public InstallerUi {
public:
    void ShowMessage(const std::string& title, const std::string& text) override {
        events.push_back("message " + title + ": " + text);
        // The hook runs after the event is recorded and before the call returns, so a test can
        // change the disk at the moment the user would still be looking at the message.
        if (onMessage) onMessage();
    }
    // The whole question goes into questions for tests that check its texts, while events gets
    // just the new file's line to show its place in the order. Answers are taken from the front,
    // one per question. No is the fallback, as it leaves the existing file alone.
    OverwriteAnswer AskOverwrite(const OverwriteQuestion& question) override {
        questions.push_back(question);
        events.push_back("question " + question.newFile);
        if (overwriteAnswers.empty()) {
            ADD_FAILURE() << "unexpected overwrite question";
            return OverwriteAnswer::No;
        }
        const OverwriteAnswer answer = overwriteAnswers.front();
        overwriteAnswers.pop_front();
        return answer;
    }
    // Serves the rollback's questions about folders. The text is part of the event, so tests can
    // pick the folder's path out of it. The fallback answer is false, which keeps the folder in
    // question.
    bool AskYesNo(const std::string& title, const std::string& text) override {
        events.push_back("ask " + title + ": " + text);
        if (yesNoAnswers.empty()) {
            ADD_FAILURE() << "unexpected question: " << text;
            return false;
        }
        const bool answer = yesNoAnswers.front();
        yesNoAnswers.pop_front();
        return answer;
    }
    void AppendProgressLine(const std::string& text) override {
        // A progress line is stored twice: progress lets a test compare the lines alone, events
        // shows where they fall among programs, messages and sounds.
        progress.push_back(text);
        events.push_back("progress " + text);
    }
    void PlayAsteriskSound() override { events.push_back("sound"); }
    void StartProgram(const std::string& file, const std::string& parameters, const std::string& folder,
                      bool wait) override {
        events.push_back("program " + file + " | " + parameters + " | " + folder + (wait ? " | wait" : ""));
        // Called while the program counts as running, so a test can check that its file is on the
        // disk at that time, before the installation removes the temporary folder.
        if (onProgram) onProgram();
    }
    bool FreeSpaceOf(const std::string& root, std::uint64_t& freeBytes) override {
        // The root is noted before the lookup, so a drive that cannot be asked is counted too. On
        // failure freeBytes is left untouched and the caller has to go by the result.
        freeSpaceAsked.push_back(root);
        const auto it = freeSpace.find(root);
        if (it == freeSpace.end()) return false;
        freeBytes = it->second;
        return true;
    }
    void ShowInstallationFinished() override { events.push_back("finished"); }

    // What the pages would show chosen: the fields below, every component
    // checked unless componentChecks says otherwise.
    InstallChoices Choices(std::size_t components) const {
        InstallChoices choices;
        choices.folder = directoryField;
        for (std::size_t i = 0; i < components; ++i) {
            // Boxes missing from componentChecks count as checked: with checks {false} and three
            // components the result is {false, true, true}. A test that leaves the vector empty
            // thus installs what is selected without further setup.
            choices.components.push_back(i < componentChecks.size() ? componentChecks[i] : true);
        }
        choices.programGroup = programGroup;
        choices.desktop = desktop;
        choices.quickLaunch = quickLaunch;
        return choices;
    }

    std::vector<std::string> events;   // every call, in order
    Lines progress;
    std::vector<OverwriteQuestion> questions;
    // Answers are used up in order of the questions. Leftover answers go unnoticed here, so a test
    // that cares compares the number of questions with the number of answers it gave.
    std::deque<OverwriteAnswer> overwriteAnswers;
    std::deque<bool> yesNoAnswers;
    std::function<void()> onProgram;
    std::function<void()> onMessage;
    std::string directoryField = "C:\\Apps\\Demo\\";
    // Free bytes by drive root; a root not listed cannot be asked.
    std::map<std::string, std::uint64_t> freeSpace;
    Lines freeSpaceAsked;
    std::vector<bool> componentChecks;
    bool programGroup = false;
    bool desktop = false;
    bool quickLaunch = false;
};

// Writes a small file in place of the link, so that the disk shows it.
class FakeShortcuts : public ShortcutWriter {
public:
    explicit FakeShortcuts(FakeFileSystem& disk) : disk_(disk) {}
    // The shortcut is recorded first, then the hook runs, then the small file is made. A test's
    // hook therefore acts between the decision to write a link and whatever the installation does
    // after it. The result is 1 even when the file could not be created, so failures of the disk
    // do not show through this fake.
    int WriteShortcutFile(const ShortcutFile& shortcut) override {
        written.push_back(shortcut);
        if (onWrite) onWrite();
        if (auto file = disk_.CreateForWriting(shortcut.linkFile)) {
            const std::string bytes = "link to " + shortcut.target;
            file->Write(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
        }
        return 1;
    }
    std::vector<ShortcutFile> written;
    std::function<void()> onWrite;

private:
    // Not owned. Bench declares its disk ahead of the shortcuts, so the disk is built first and
    // destroyed last.
    FakeFileSystem& disk_;
};

constexpr std::int32_t Feb2004 = 1076144703;   // 09:05:03 - 07.02.2004
// Ends in a backslash so that tests can append a name directly. Folders in the records and in the
// uninstall log are written without it, which is why those expectations spell out "C:\\Apps\\Demo"
// instead of using this constant.
const std::string Install = "C:\\Apps\\Demo\\";
const std::string Key = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Demo";

// A component that is selected, that the user may change, and that goes straight into the
// installation folder. The default mode 2 replaces an existing file without a question unless the
// entry is older than it, so tests that do not care about overwriting need no queued answers.
ComponentEntry Component(const std::string& name, std::int16_t mode = 2) {
    ComponentEntry component;
    component.name = {name};
    component.destination = "%Install%\\";
    component.selected = 1;
    component.changeable = 1;
    component.overwriteMode = mode;
    return component;
}

// The smallest product that runs to its end: one language, one component, and an uninstaller to be
// made. The texts differ from each other, so a test that finds one in a message or in the log
// knows which field it came from. Tests change the result in place before they start the
// installation.
SetupSettings Product() {
    SetupSettings settings;
    settings.productName = "Demo";
    settings.installDirectory = Install;
    settings.createUninstaller = 1;
    settings.languages.resize(1);
    LanguageTexts& t = settings.languages[0];
    t.languageName = "English";
    t.overwriteText = "Overwrite?";
    t.existingFileLabel = "Existing:";
    t.newFileLabel = "New:";
    t.overwriteYesText = "Yes";
    t.overwriteYesAllText = "Yes to all";
    t.overwriteNoText = "No";
    t.overwriteNoAllText = "No to all";
    t.cancelText = "Cancel";
    t.folderQuestion = "Delete the folder?";
    t.confirmText = "Remove %1?";
    t.closeText = "Close";
    t.askFoldersText = "Ask about folders";
    t.yesText = "Yes!";
    t.noText = "No!";
    t.uninstallShortcutName = "Remove %1";
    t.desktopOption = "Desktop:";
    t.quickLaunchOption = "Quick Launch:";
    t.programGroupOption = "Program group:";
    settings.components.push_back(Component("Core"));
    return settings;
}

// One entry of a stored pack, with its own date and attributes.
void Entry(test::PackBuilder& pack, const std::string& name, const std::string& content,
           std::int32_t date = Feb2004, std::uint32_t attributes = ArchiveBit) {
    // The date is stored as an unsigned 32-bit field. A negative date wraps on the way in, -7
    // becoming 0xFFFFFFF9, and has to come back as -7 on the disk; the first test of the entry
    // installer relies on this.
    pack.Fields(name, static_cast<std::uint32_t>(date), attributes, static_cast<std::uint32_t>(content.size()));
    const test::PackBytes payload(content.begin(), content.end());
    // An entry without content still has a block, with its sizes and checksum given as zero.
    // Without it the next entry's fields would be read where this entry's block is expected.
    if (payload.empty()) pack.Block(payload, 0, 0, 0);
    else pack.Block(payload, static_cast<std::uint32_t>(payload.size()));
}

// The same with one payload byte flipped after the CRC was taken.
void DamagedEntry(test::PackBuilder& pack, const std::string& name, const std::string& content,
                  std::int32_t date = Feb2004) {
    pack.Fields(name, static_cast<std::uint32_t>(date), ArchiveBit, static_cast<std::uint32_t>(content.size()));
    test::PackBytes payload(content.begin(), content.end());
    // The checksum is taken from the intact bytes and passed on explicitly, so the block has the
    // right sizes and a checksum that no longer fits. The failure is then found by the CRC and not
    // by a size check. The content must not be empty, since its first byte is flipped.
    const std::uint32_t crc = Crc32(payload.data(), payload.size());
    payload[0] ^= 0x40;
    pack.Block(payload, static_cast<std::uint32_t>(payload.size()), static_cast<std::uint32_t>(payload.size()),
               crc);
}

// A product on a fake disk, with its packs in C:\Setup, run step by step.
class Bench {
public:
    // Prepares what the installation looks up outside its own folder: the uninstaller to copy, and
    // the special folders by their numbers. Number 35 leads to D:\ProgramData, below which the
    // journal's folders are made. Packs and the contents of the target folder are left to the
    // test.
    Bench() {
        disk.AddFile("C:\\Setup\\UnInstall.exe", "MZ uninstaller");
        // Setup's own folders (the journal, kept copies) on a drive of their
        // own, so that the disk of the installation shows only its files.
        system.tempPath = "D:\\TEMP\\";
        disk.AddFolder("D:\\TEMP");
        system.specialFolders[0] = "C:\\Users\\me\\Desktop";
        system.specialFolders[26] = "C:\\Users\\me\\AppData";
        system.specialFolders[2] = "C:\\Users\\me\\Programs";
        system.specialFolders[35] = "D:\\ProgramData";
        disk.AddFolder("D:\\ProgramData");
    }

    // The number is the component's position counted from 1, so pack 1 belongs to components[0].
    // Calling it again with the same number replaces the file.
    void Pack(int number, const test::PackBuilder& pack) {
        const test::PackBytes& bytes = pack.Bytes();
        disk.AddFile("C:\\Setup\\" + std::to_string(number), std::string(bytes.begin(), bytes.end()));
    }

    // The setup's items from a single file instead: the packs and the
    // uninstaller of C:\Setup carried in the image of C:\Downloads\Setup.exe,
    // dated date, and other files planted under their names in C:\Setup.
    void CarryItemsInImage(std::int32_t date) {
        std::vector<std::pair<std::string, std::string>> contents;
        for (const char* name : {"1", "2", "3", "UnInstall.exe"}) {
            const std::string path = std::string("C:\\Setup\\") + name;
            // Items that are not in C:\Setup are left out of the image, so a test removes or
            // damages a pack first and calls this afterwards to get the same fault inside the
            // image. Pack numbers beyond 3 are not looked for.
            if (!disk.IsFile(path)) continue;
            contents.emplace_back(name, disk.Bytes(path));
            // Overwriting the file after its bytes were taken shows which source was used: an
            // installation that read C:\Setup instead of the image would find "planted" in place
            // of a pack or the uninstaller.
            disk.AddFile(path, "planted");
        }
        // The bytes, the source over them and the directory read from them are members of Bench,
        // so they live as long as the ImageSource that is built from them.
        imageBytes = test::LayOutSingleFile("MZ program", contents).file;
        image = std::make_unique<test::MemoryByteSource>(imageBytes);
        imageDirectory = ReadSingleFileDirectory(*image);
        imageItems =
            std::make_unique<ImageSource>(*image, imageDirectory, disk, disk, "C:\\Downloads\\Setup.exe", date);
    }

    InstallDriver& Start() {
        // The image is used once CarryItemsInImage was called, otherwise the folder. The cast
        // gives both branches of the conditional the common base type.
        SetupSource& source = imageItems ? static_cast<SetupSource&>(*imageItems) : items;
        installation = std::make_unique<InstallDriver>(settings, state,
                                                      InstallerPorts{system, disk, disk, clock, ui, shortcuts, source});
        // Hands over the choices of the fake pages but runs no step yet, so a test can call
        // RunInstallStep itself and stop in the middle. Settings and choices have to be in place
        // before this call, because they are read here.
        installation->StartInstallation(ui.Choices(settings.components.size()));
        return *installation;
    }

    // Steps until the installation finished, ended, or asks to stop.
    void Run() {
        // The limit turns an installation that never reaches an end into a failed test instead of
        // a hanging one. A request to quit also stops the loop: after a Cancel answer the test
        // decides whether to reset the request and call Run again, or to cancel for good.
        for (int i = 0; i < 10000; ++i) {
            if (state.installState == InstallState::Finished || installation->Ended() || state.quitRequest != QuitRequest::KeepRunning) return;
            installation->RunInstallStep();
        }
        ADD_FAILURE() << "the installation did not finish";
    }

    void StartAndRun() {
        Start();
        Run();
    }

    // Reads the log under its first name. When the installation had to take a numbered name such
    // as UnInstall1.inf, the test reads that file itself.
    std::string Log() const { return disk.Bytes(Install + "UnInstall.inf"); }

    // The order of the members matters. The system, the shortcuts and the folder source are built
    // from the disk, and the driver uses all of these along with the settings and the state; being
    // declared last, it is destroyed first.
    FakeFileSystem disk;
    FakeDiskSystem system{disk};
    FakeClock clock;
    FakeUi ui;
    FakeShortcuts shortcuts{disk};
    FolderSource items{disk, disk, system};
    std::string imageBytes;
    std::unique_ptr<test::MemoryByteSource> image;
    SingleFileDirectory imageDirectory;
    std::unique_ptr<ImageSource> imageItems;
    SetupSettings settings = Product();
    RunState state;
    std::unique_ptr<InstallDriver> installation;
};

// ---- Engine ------------------------------------------------------------------

TEST(EntryInstaller, NewFilesAreExtractedDatedGivenTheirAttributesRecordedAndReported) {
    Bench bench;
    bench.settings.createUninstaller = 0;
    // Mode 0 asks about existing files, and no answer is queued. A question about one of these new
    // files would fail the test, which shows that the mode plays no part when nothing exists at
    // the target.
    bench.settings.components[0].overwriteMode = 0;   // whatever the mode
    test::PackBuilder pack;
    Entry(pack, "readme.txt", "hello", Feb2004, ArchiveBit);
    Entry(pack, "sub\\data.bin", std::string("\x00\x01\x02", 3), 5, ArchiveBit | ReadOnlyBit);
    Entry(pack, "empty.txt", "", -7, 0);
    bench.Pack(1, pack);
    bench.StartAndRun();

    FakeFileSystem& disk = bench.disk;
    EXPECT_EQ(disk.Bytes(Install + "readme.txt"), "hello");
    EXPECT_EQ(disk.Date(Install + "readme.txt"), Feb2004);
    EXPECT_EQ(disk.Attributes(Install + "readme.txt"), ArchiveBit);
    EXPECT_EQ(disk.Bytes(Install + "sub\\data.bin"), std::string("\x00\x01\x02", 3));
    EXPECT_EQ(disk.Date(Install + "sub\\data.bin"), 5);
    EXPECT_EQ(disk.Attributes(Install + "sub\\data.bin"), ArchiveBit | ReadOnlyBit);
    EXPECT_TRUE(disk.IsFile(Install + "empty.txt"));
    EXPECT_EQ(disk.Bytes(Install + "empty.txt"), "");
    EXPECT_EQ(disk.Date(Install + "empty.txt"), -7);

    const InstallationRecord& record = bench.installation->Record();
    // The record is sorted by path, not kept in the order of the pack, where empty.txt came last.
    // The progress lines below do follow the pack's order. Folders are listed with a child before
    // its parent, the order in which they can be removed.
    EXPECT_EQ(record.installedFiles, (Lines{Install + "empty.txt", Install + "readme.txt", Install + "sub\\data.bin"}));
    EXPECT_EQ(record.createdFolders, (Lines{"C:\\Apps\\Demo\\sub", "C:\\Apps\\Demo", "C:\\Apps"}));
    // A component writes its name, then a line for each file installed, then an empty line that
    // closes it.
    EXPECT_EQ(bench.ui.progress,
              (Lines{"Core", Install + "readme.txt", Install + "sub\\data.bin", Install + "empty.txt", ""}));
    EXPECT_TRUE(bench.ui.questions.empty());
    EXPECT_EQ(bench.state.installState, InstallState::Finished);
}

// One existing file C:\Apps\Demo\a.txt ("old!", dated 100), one entry for it,
// then b.txt, which shows that the entry's block was consumed either way.
struct OverwriteCase {
    const char* what;
    std::int16_t mode;
    std::int32_t entryDate;
    const char* entryContent;
    std::vector<OverwriteAnswer> answers;   // the questions expected, answered so
    // Whether a.txt ends up with the entry's content and date. It also decides if the file appears
    // in the record and in the progress lines.
    bool replaced;
};

TEST(EntryInstaller, ExistingFilesAreKeptReplacedOrAskedAboutByTheOverwriteRule) {
    using A = OverwriteAnswer;
    // Mode 1 keeps a file of equal date and size without asking and asks when the size differs.
    // Mode 2 replaces when the entry's date is equal or later, and asks when it is earlier, as
    // with 50 against 100. Mode 0 asks even when date and size are equal. "new!" has the four
    // bytes of "old!", while "newer" has five, which makes the difference in size.
    const OverwriteCase cases[] = {
        {"mode 1, same date and size", 1, 100, "new!", {}, false},
        {"mode 2, same date and size", 2, 100, "new!", {}, true},
        {"mode 2, newer entry", 2, 200, "newer", {}, true},
        {"mode 0, Yes", 0, 200, "new!", {A::Yes}, true},
        {"older entry, No", 2, 50, "new!", {A::No}, false},
        {"same date, other size, Yes to all", 1, 100, "newer", {A::YesToAll}, true},
        {"mode 0, No to all", 0, 100, "new!", {A::NoToAll}, false},
        {"mode 0, Cancel", 0, 100, "new!", {A::Cancel}, false},
    };
    for (const OverwriteCase& c : cases) {
        SCOPED_TRACE(c.what);
        Bench bench;
        bench.settings.createUninstaller = 0;
        bench.settings.components[0].overwriteMode = c.mode;
        bench.disk.AddFile(Install + "a.txt", "old!", 100);
        test::PackBuilder pack;
        Entry(pack, "a.txt", c.entryContent, c.entryDate);
        Entry(pack, "b.txt", "b");
        bench.Pack(1, pack);
        bench.ui.overwriteAnswers.assign(c.answers.begin(), c.answers.end());
        bench.StartAndRun();
        // Cancel keeps the file and asks to quit, so Run has returned early. Setting the request
        // back continues with the entry after a.txt; if the block of a.txt had not been passed
        // over, b.txt could not be read correctly.
        if (bench.state.quitRequest == QuitRequest::CancelRequested) {
            bench.state.quitRequest = QuitRequest::KeepRunning;   // No to the cancel question
            bench.Run();
        }

        // Equal counts show both that no question was left out and that none was asked without
        // need.
        EXPECT_EQ(bench.ui.questions.size(), c.answers.size());
        EXPECT_EQ(bench.disk.Bytes(Install + "a.txt"), c.replaced ? c.entryContent : "old!");
        EXPECT_EQ(bench.disk.Date(Install + "a.txt"), c.replaced ? c.entryDate : 100);
        EXPECT_EQ(IsRecorded(bench.installation->Record(), Install + "a.txt"), c.replaced);
        // A kept file gets no progress line and no place in the record, so a later rollback or
        // uninstallation has no reason to touch it.
        const Lines expected = c.replaced ? Lines{"Core", Install + "a.txt", Install + "b.txt", ""}
                                          : Lines{"Core", Install + "b.txt", ""};
        EXPECT_EQ(bench.ui.progress, expected);
        EXPECT_EQ(bench.disk.Bytes(Install + "b.txt"), "b");
    }
}

TEST(EntryInstaller, TheQuestionShowsBothFilesWithSizeAndDate) {
    Bench bench;
    bench.disk.AddFile(Install + "sub\\a.txt", "old!", 100);
    test::PackBuilder pack;
    // 2000 bytes divided by 1024 give 1.953, shown as 1.95 KB. The existing file has 4 bytes and
    // the date 100, which is one minute and forty seconds after the start of 1970.
    Entry(pack, "sub\\a.txt", std::string(2000, 'x'), Feb2004);
    bench.Pack(1, pack);
    bench.settings.components[0].overwriteMode = 0;
    bench.ui.overwriteAnswers = {OverwriteAnswer::No};
    bench.StartAndRun();

    ASSERT_EQ(bench.ui.questions.size(), 1u);
    const OverwriteQuestion& q = bench.ui.questions[0];
    EXPECT_EQ(q.title, "Demo");
    EXPECT_EQ(q.overwriteText, "Overwrite?");
    EXPECT_EQ(q.existingFileLabel, "Existing:");
    // Just the file's name is shown, without the folder sub. Name, size and date are set apart by
    // three spaces.
    EXPECT_EQ(q.existingFile, "a.txt   4.00 Byte   00:01:40 - 01.01.1970");
    EXPECT_EQ(q.newFileLabel, "New:");
    EXPECT_EQ(q.newFile, "a.txt   1.95 KB   09:05:03 - 07.02.2004");
    EXPECT_EQ(q.yesText, "Yes");
    EXPECT_EQ(q.yesAllText, "Yes to all");
    EXPECT_EQ(q.noText, "No");
    EXPECT_EQ(q.noAllText, "No to all");
    EXPECT_EQ(q.cancelText, "Cancel");
}

TEST(EntryInstaller, AnAllAnswerHoldsForLaterComponentsEvenInModeZero) {
    for (const OverwriteAnswer answer : {OverwriteAnswer::YesToAll, OverwriteAnswer::NoToAll}) {
        Bench bench;
        bench.settings.createUninstaller = 0;
        // Both components use the mode that would ask each time, and both meet an existing file.
        // One queued answer has to cover both: a second question would find the queue empty and
        // fail the test.
        bench.settings.components = {Component("One", 0), Component("Two", 0)};
        bench.settings.components[1].destination = "%Install%\\two\\";
        bench.disk.AddFile(Install + "a.txt", "old", 100);
        bench.disk.AddFile(Install + "two\\b.txt", "old", 100);
        test::PackBuilder one, two;
        Entry(one, "a.txt", "new");
        Entry(two, "b.txt", "new");
        bench.Pack(1, one);
        bench.Pack(2, two);
        bench.ui.overwriteAnswers = {answer};
        bench.StartAndRun();

        const std::string expected = answer == OverwriteAnswer::YesToAll ? "new" : "old";
        EXPECT_EQ(bench.ui.questions.size(), 1u);
        EXPECT_EQ(bench.disk.Bytes(Install + "a.txt"), expected);
        EXPECT_EQ(bench.disk.Bytes(Install + "two\\b.txt"), expected);
    }
}

TEST(EntryInstaller, AReadOnlyFileIsReplacedAndGetsTheEntrysAttributes) {
    Bench bench;
    bench.disk.AddFile(Install + "a.txt", "old", 100, ReadOnlyBit | ArchiveBit);
    test::PackBuilder pack;
    // The entry is later than the file on the disk, 200 against 100, so mode 2 replaces it without
    // a question. The read-only mark must be overcome for that and must not carry over to the new
    // file.
    Entry(pack, "a.txt", "new", 200, (HiddenBit | ArchiveBit));
    bench.Pack(1, pack);
    bench.StartAndRun();
    EXPECT_EQ(bench.disk.Bytes(Install + "a.txt"), "new");
    EXPECT_EQ(bench.disk.Attributes(Install + "a.txt"), (HiddenBit | ArchiveBit));
}


TEST(FatalError, MessagesByPackErrorCode) {
    // Code 0 stands for no error and has no message, so callers must expect a null pointer here.
    // FatalErrorText turns the same code into an empty text. Codes without a message of their own,
    // such as -1, fall back to "Syntax Error".
    EXPECT_EQ(FatalErrorMessage(0), nullptr);
    const std::pair<int, const char*> cases[] = {
        {1, "CRC-Checksum error"}, {2, "Out of memory"},      {3, "Can't open file"}, {4, "Can't create file"},
        {5, "Corrupted file"},     {6, "File doesn't exist"}, {7, "Syntax Error"},    {-1, "Syntax Error"},
    };
    for (const auto& [code, message] : cases) EXPECT_STREQ(FatalErrorMessage(code), message) << code;
    EXPECT_EQ(FatalErrorText(1, "C:\\x"), "Fatal Error!\nCRC-Checksum error\nC:\\x\nInstall aborted.");
    EXPECT_EQ(FatalErrorText(0, "C:\\x"), "");
}

// Entry new\one.txt installs, then the entry for two.txt fails.
TEST(EntryInstaller, AnEntryThatCannotBeInstalledOrSkippedEndsTheInstallationWithARollback) {
    struct Case {
        const char* what;
        bool existingTwo;      // two.txt exists with the entry's date and size (mode 1 skips it)
        bool damaged;
        bool uncreatable;
        const char* message;
    };
    const Case cases[] = {
        {"damaged block, installed", false, true, false, "CRC-Checksum error"},
        {"damaged block, skipped", true, true, false, "CRC-Checksum error"},
        {"target cannot be created", false, false, true, "Can't create file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bench bench;
        bench.settings.components[0].overwriteMode = 1;
        // The file matches the entry's four bytes and its date, so mode 1 skips the entry. The
        // case shows that a skipped block is still checked: its wrong checksum ends the
        // installation just as if it were being written.
        if (c.existingTwo) bench.disk.AddFile(Install + "two.txt", "two!", Feb2004);
        if (c.uncreatable) bench.disk.MakeUncreatable(Install + "two.txt");
        test::PackBuilder pack;
        Entry(pack, "new\\one.txt", "one");
        if (c.damaged) DamagedEntry(pack, "two.txt", "two!");
        else Entry(pack, "two.txt", "two!");
        Entry(pack, "three.txt", "three");
        bench.Pack(1, pack);
        // Taken once the existing file and the pack are in place. The comparison after the failure
        // then covers the folder new and one.txt, which were installed before the bad entry and
        // have to be gone again.
        const Lines before = bench.disk.AllPaths();
        bench.StartAndRun();

        ASSERT_TRUE(bench.installation->Ended());
        EXPECT_EQ(bench.installation->Outcome().end, InstallEnd::Failed);
        EXPECT_EQ(bench.ui.events.back(),
                  std::string("message Demo: Fatal Error!\n") + c.message + "\n" + Install + "two.txt\nInstall aborted.");
        EXPECT_EQ(bench.disk.AllPaths(), before);
        EXPECT_FALSE(bench.system.registry.HasKey(HkeyLocalMachine, Key));
        const std::size_t events = bench.ui.events.size();
        // A further step after the end must do nothing. Counting the events shows that no second
        // message and no further progress line appears.
        bench.installation->RunInstallStep();
        EXPECT_EQ(bench.ui.events.size(), events) << "nothing happens after the end";
    }
}

// a.txt installs; the entry for big.bin lies about its size, or takes its
// component past its declared size or the drive past its free space: the
// fatal error and the rollback come before a byte of big.bin is written
// (drive C: counts every byte written to it).
TEST(EntryInstaller, APackWhoseSizesLieEndsTheInstallationBeforeTheFileIsWritten) {
    const std::string big(64 * 1024, 'b');
    // Builds an entry whose size field is chosen freely, while the block gives its true size.
    // Entry cannot do this, since it takes both from the content.
    auto stored = [](test::PackBuilder& pack, std::uint32_t field, const std::string& content) {
        pack.Fields("sub\\big.bin", Feb2004, ArchiveBit, field);
        pack.Block(test::PackBytes(content.begin(), content.end()), static_cast<std::uint32_t>(content.size()));
    };
    struct Case {
        const char* what;
        std::int32_t declared;
        std::uint64_t free;   // on C:, 0: cannot be asked
        std::uint32_t field;
        const char* message;
    };
    // The block has 65536 bytes, so 16 is too small and 131072 too large for its field. In the
    // third case a.txt and fifteen parts make 983140 bytes, which are still accepted; big.bin
    // would bring the total to 1114212. In the last, 65635 bytes are free where a.txt and big.bin
    // together need 65636.
    const Case cases[] = {
        {"a size field below its block's", 0, 0, 16, "Corrupted file"},
        {"a size field above its block's", 0, 0, 2 * 64 * 1024, "Corrupted file"},
        {"a component past its declared size", 1, 0, 0, "Corrupted file"},
        {"a drive past its free space", 0, 100 + 64 * 1024 - 1, 0, "Can't create file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bench bench;
        bench.settings.components[0].size = c.declared;
        // With 0 the drive is not listed, FreeSpaceOf returns false, and the installation has to
        // go on without a limit from the drive.
        if (c.free != 0) bench.ui.freeSpace["C:\\"] = c.free;
        test::PackBuilder pack;
        Entry(pack, "a.txt", std::string(100, 'a'));
        if (c.declared == 1) {
            // The room a declared size is given for rounding, nearly filled.
            for (int i = 0; i < 15; ++i) Entry(pack, "part" + std::to_string(i) + ".bin", big);
        }
        const std::string content = c.declared == 1 ? big + big : big;
        stored(pack, c.field != 0 ? c.field : static_cast<std::uint32_t>(content.size()), content);
        bench.Pack(1, pack);
        const Lines before = bench.disk.AllPaths();
        const std::int64_t space = std::int64_t{1} << 30;
        // Far more room than is needed, used purely as a counter that goes down with each byte
        // written. It is set after the pack was added, so that the difference holds just what the
        // installation wrote.
        bench.disk.spaceLeft = space;
        bench.StartAndRun();

        ASSERT_TRUE(bench.installation->Ended());
        EXPECT_EQ(bench.installation->Outcome().end, InstallEnd::Failed);
        EXPECT_EQ(bench.ui.events.back(),
                  std::string("message Demo: Fatal Error!\n") + c.message + "\n" + Install +
                      "sub\\big.bin\nInstall aborted.");
        // Deleting files in the rollback does not raise the counter again, so it still shows the
        // files accepted earlier: 100 bytes, or 983140 with the fifteen parts. One byte more would
        // mean that big.bin had been begun.
        const std::int64_t admitted = 100 + (c.declared == 1 ? 15 * 64 * 1024 : 0);
        EXPECT_EQ(space - bench.disk.spaceLeft, admitted) << "bytes written to C:";
        EXPECT_EQ(bench.disk.AllPaths(), before);
        EXPECT_FALSE(bench.system.registry.HasKey(HkeyLocalMachine, Key));
    }
}

// Correct setups whose sizes are a little off, or not given, install: a
// declared size rounded down to whole kilobytes, none at all (only the free
// space bounds), and files that replace ones of their size on a drive with
// no room left.
TEST(EntryInstaller, SizesRoundedOrLeftOutAndReplacedFilesInstall) {
    struct Case {
        const char* what;
        std::int32_t declared;
        std::uint64_t free;
        bool existing;
    };
    // The two files make 3000 bytes. Rounded down to whole kilobytes that is 2048, less than what
    // is installed, and must still pass. In the last case 10 free bytes are enough, because
    // replacing 1500 bytes with 1500 needs no further room.
    const Case cases[] = {
        {"declared in whole kilobytes, rounded down", 2 * 1024, 1 << 20, false},
        {"declared as 0 by an older builder", 0, 1 << 20, false},
        {"replacing files of the same size", 3000, 10, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bench bench;
        bench.settings.components[0].size = c.declared;
        bench.ui.freeSpace["C:\\"] = c.free;
        if (c.existing) {
            // Ten seconds older than the entries, so that mode 2 replaces the files without
            // asking.
            bench.disk.AddFile(Install + "a.txt", std::string(1500, 'o'), Feb2004 - 10);
            bench.disk.AddFile(Install + "b.txt", std::string(1500, 'o'), Feb2004 - 10);
        }
        test::PackBuilder pack;
        Entry(pack, "a.txt", std::string(1500, 'a'));
        Entry(pack, "b.txt", std::string(1500, 'b'));
        bench.Pack(1, pack);
        bench.StartAndRun();

        EXPECT_FALSE(bench.installation->Ended());
        EXPECT_EQ(bench.state.installState, InstallState::Finished);
        EXPECT_EQ(bench.disk.Bytes(Install + "b.txt"), std::string(1500, 'b'));
        EXPECT_EQ(bench.ui.freeSpaceAsked, Lines{"C:\\"}) << "one question per drive";
    }
}

TEST(EntryInstaller, AnEntryNameThatLeavesItsFolderIsADamagedPack) {
    // The names leave the folder by a parent step, by a drive of their own, and by more parent
    // steps than the name has folders. The last stays in the folder but has a colon, which names a
    // stream of a file on Windows. The entry before it is good, so the rollback has a file to
    // remove.
    for (const char* name : {"..\\evil.txt", "C:\\evil.txt", "sub\\..\\..\\evil.txt", "evil.txt:stream"}) {
        SCOPED_TRACE(name);
        Bench bench;
        test::PackBuilder pack;
        Entry(pack, "one.txt", "one");
        Entry(pack, name, "evil");
        bench.Pack(1, pack);
        const Lines before = bench.disk.AllPaths();
        bench.StartAndRun();

        ASSERT_TRUE(bench.installation->Ended());
        EXPECT_EQ(bench.ui.events.back(),
                  "message Demo: Fatal Error!\nCorrupted file\n" + Install + name + "\nInstall aborted.");
        EXPECT_EQ(bench.disk.AllPaths(), before);
    }
}

TEST(EntryInstaller, AFatalErrorAlsoRemovesTheTemporaryFolderOfTheComponentAtWork) {
    Bench bench;
    bench.disk.AddFolder("D:\\TEMP");
    bench.settings.components[0].destination = "%Temp%\\";
    // A component with a program is unpacked through a temporary folder and its files are not
    // recorded. The rollback cannot find them in the record and has to remove the folder as a
    // whole.
    bench.settings.components[0].runProgram = "%Temp%\\setup.exe";
    test::PackBuilder pack;
    Entry(pack, "setup.exe", "MZ");
    DamagedEntry(pack, "data.bin", "data");
    bench.Pack(1, pack);
    const Lines before = bench.disk.AllPaths();
    bench.StartAndRun();
    ASSERT_TRUE(bench.installation->Ended());
    EXPECT_EQ(bench.disk.AllPaths(), before);
    // The emptied path shows that the state no longer refers to a folder that is gone.
    EXPECT_EQ(bench.state.directories.tempDir, "");
}

// ---- Rollback ----------------------------------------------------------------

TEST(RollbackJournal, AStubbornFileIsRetriedEverySecondForFiveSeconds) {
    struct Case {
        int refusals;
        bool readOnly;   // the first attempt fails, then the mark is cleared
        int attempts;
        std::size_t pauses;
        bool gone;
    };
    // A pause follows each failed attempt, the last one included. Two refusals give three attempts
    // and two pauses. A file that stays locked is tried six times with six pauses and then left. A
    // read-only file costs one failed attempt and one pause before its mark is cleared and the
    // second attempt succeeds.
    const Case cases[] = {
        {0, false, 1, 0, true}, {0, true, 2, 1, true}, {2, false, 3, 2, true}, {1000, false, 6, 6, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refusals);
        Bench bench;
        bench.settings.createUninstaller = 0;
        // The folder exists beforehand, so the installation does not count it as its own.
        // Otherwise the file that stays behind would lead to a question about the folder, for
        // which no answer is queued.
        bench.disk.AddFolder(Install);
        test::PackBuilder pack;
        Entry(pack, "a.txt", "a");
        bench.Pack(1, pack);
        bench.StartAndRun();
        bench.disk.RefuseDeletion(Install + "a.txt", c.refusals);
        if (c.readOnly) bench.disk.SetFileAttributeBits(Install + "a.txt", ReadOnlyBit);
        bench.installation->CancelInstallation();

        EXPECT_EQ(bench.disk.DeleteAttempts(Install + "a.txt"), c.attempts);
        EXPECT_EQ(bench.clock.pauses, std::vector<std::uint32_t>(c.pauses, 1000));
        EXPECT_EQ(bench.disk.Exists(Install + "a.txt"), !c.gone);
    }
}

TEST(RollbackJournal, ACreatedFolderThatHoldsOtherFilesIsDeletedOnlyOnYes) {
    for (const bool yes : {true, false}) {
        Bench bench;
        bench.settings.createUninstaller = 0;
        test::PackBuilder pack;
        Entry(pack, "new\\one.txt", "one");
        bench.Pack(1, pack);
        bench.StartAndRun();
        bench.disk.AddFile(Install + "new\\user.txt", "mine");
        bench.disk.AddFile(Install + "new\\.keep", "");
        // One Yes is enough: the folder goes with its contents, and its parents are then empty and
        // go without a question. After a No each parent still holds the folder below it, so the
        // question comes three times, for new, Demo and Apps.
        bench.ui.yesNoAnswers = yes ? std::deque<bool>{true} : std::deque<bool>{false, false, false};
        bench.installation->CancelInstallation();

        const std::string question = "ask Demo: Delete the folder?\n";
        Lines asked;
        for (const std::string& e : bench.ui.events) {
            // Cuts off the title and the question, which leaves the folder's path for the
            // comparison.
            if (e.compare(0, question.size(), question) == 0) asked.push_back(e.substr(question.size()));
        }
        if (yes) {
            EXPECT_EQ(asked, Lines{"C:\\Apps\\Demo\\new"});
            EXPECT_FALSE(bench.disk.Exists("C:\\Apps"));
        } else {
            EXPECT_EQ(asked, (Lines{"C:\\Apps\\Demo\\new", "C:\\Apps\\Demo", "C:\\Apps"}));
            EXPECT_EQ(bench.disk.Bytes(Install + "new\\user.txt"), "mine");
            EXPECT_FALSE(bench.disk.Exists(Install + "new\\one.txt"));
        }
    }
}

TEST(RollbackJournal, AFolderHoldingOnlyDotNamesCountsAsEmpty) {
    Bench bench;
    bench.settings.createUninstaller = 0;
    test::PackBuilder pack;
    Entry(pack, "new\\one.txt", "one");
    bench.Pack(1, pack);
    bench.StartAndRun();
    // A name that begins with a dot does not make the folder count as occupied, so it is deleted
    // together with this file. No answer is queued, and a question would therefore fail the test.
    bench.disk.AddFile(Install + "new\\.settings", "x");
    bench.installation->CancelInstallation();
    EXPECT_FALSE(bench.disk.Exists("C:\\Apps"));
    EXPECT_TRUE(bench.ui.yesNoAnswers.empty());
}

TEST(RollbackJournal, ReplacedFilesAndAnEarlierRegistrationArePutBack) {
    Bench bench;
    bench.disk.AddFolder("D:\\TEMP");
    bench.disk.AddFile(Install + "a.txt", "old", 100, ReadOnlyBit | ArchiveBit);
    bench.system.registry.AddString(HkeyLocalMachine, Key, "DisplayName", "Demo");
    // The earlier registration names an uninstaller in another folder. The values differ from what
    // this installation writes, so the test can tell a restored value from one that was left
    // behind.
    bench.system.registry.AddString(HkeyLocalMachine, Key, "UninstallString", "\"C:\\Elsewhere\\UnInstall.EXE\"");
    test::PackBuilder pack;
    Entry(pack, "a.txt", "new", 200);
    Entry(pack, "b.txt", "b");
    bench.Pack(1, pack);
    const Lines before = bench.disk.AllPaths();
    bench.StartAndRun();
    ASSERT_EQ(bench.state.installState, InstallState::Finished);
    ASSERT_EQ(bench.disk.Bytes(Install + "a.txt"), "new");
    // The registry keeps the closing zero of a string as part of its bytes. It is appended as a
    // character, because a zero inside the literal would end the text when it is turned into a
    // string.
    ASSERT_EQ(bench.system.registry.Value(HkeyLocalMachine, Key, "UninstallString").second,
              std::string("\"C:\\Apps\\Demo\\UnInstall.EXE\"") + '\0');

    bench.installation->CancelInstallation();
    // The comparison covers D: as well, so the copy of a.txt that was kept for the rollback and
    // the folders around it must be gone too.
    EXPECT_EQ(bench.disk.AllPaths(), before);
    EXPECT_EQ(bench.disk.Bytes(Install + "a.txt"), "old");
    EXPECT_EQ(bench.disk.Date(Install + "a.txt"), 100);
    EXPECT_EQ(bench.disk.Attributes(Install + "a.txt"), ReadOnlyBit | ArchiveBit);
    EXPECT_EQ(bench.system.registry.Value(HkeyLocalMachine, Key, "DisplayName"),
              std::make_pair(RegString, std::string("Demo") + '\0'));
    EXPECT_EQ(bench.system.registry.Value(HkeyLocalMachine, Key, "UninstallString"),
              std::make_pair(RegString, std::string("\"C:\\Elsewhere\\UnInstall.EXE\"") + '\0'));
}

TEST(RollbackJournal, ARegistrationThisInstallationMadeIsRemovedWhenCancelledBeforeOrAfterItWasWritten) {
    for (const bool completed : {false, true}) {
        Bench bench;
        test::PackBuilder pack;
        Entry(pack, "a.txt", "a");
        Entry(pack, "b.txt", "b");
        bench.Pack(1, pack);
        bench.Start();
        // Two steps are enough to install a.txt but not to reach the finish, where the
        // registration is written. The first round therefore cancels an installation that has
        // files but no key, the second one that has both.
        if (completed) bench.Run();
        else for (int i = 0; i < 2; ++i) bench.installation->RunInstallStep();
        EXPECT_EQ(bench.system.registry.HasKey(HkeyLocalMachine, Key), completed);
        bench.installation->CancelInstallation();
        EXPECT_FALSE(bench.system.registry.HasKey(HkeyLocalMachine, Key));
        EXPECT_FALSE(bench.disk.Exists("C:\\Apps"));
        // The rollback opens keys to restore or remove them; each handle has to be closed again on
        // both ways.
        EXPECT_EQ(bench.system.registry.OpenHandles(), 0u);
    }
}

// The log of an earlier installation of the product: one file of its own.
UninstallLog EarlierLog() {
    UninstallLog earlier;
    earlier.productName = "Demo";
    // Lists the uninstaller and the log beside the product's own file, as a log written by a
    // finished installation does. Tests that need more change the returned value.
    earlier.files = {Install + "old.txt", Install + "UnInstall.exe", Install + "UnInstall.inf"};
    earlier.folders = {"C:\\Apps\\Demo"};
    return earlier;
}

TEST(RollbackJournal, ACancelledReinstallationLeavesTheEarlierInstallationAsItWas) {
    Bench bench;
    bench.disk.AddFolder("D:\\TEMP");
    const std::string earlierLog = FormatUninstallLog(EarlierLog());
    bench.disk.AddFile(Install + "old.txt", "old");
    bench.disk.AddFile(Install + "UnInstall.exe", "old uninstaller");
    bench.disk.AddFile(Install + "UnInstall.inf", earlierLog);
    bench.system.registry.AddString(HkeyLocalMachine, Key, "DisplayName", "Demo");
    bench.system.registry.AddString(HkeyLocalMachine, Key, "UninstallString", "\"C:\\Apps\\Demo\\UnInstall.EXE\"");
    // The stored digest marks the log as this product's, so the installation merges it and writes
    // the new log under the same name. The cancel then has to restore the earlier file and the
    // earlier digest together, as either alone would no longer match.
    ASSERT_TRUE(StoreLogDigest(bench.system.registry, bench.ui, Install + "UnInstall.inf", earlierLog));
    test::PackBuilder pack;
    Entry(pack, "new.txt", "new");
    bench.Pack(1, pack);
    const Lines before = bench.disk.AllPaths();
    bench.StartAndRun();
    ASSERT_NE(bench.Log().find(Install + "old.txt\r\n"), std::string::npos) << "merged";
    EXPECT_EQ(CheckLogDigest(bench.system.registry, Install + "UnInstall.inf", bench.Log()), LogDigestCheck::Matches);

    bench.installation->CancelInstallation();
    EXPECT_EQ(CheckLogDigest(bench.system.registry, Install + "UnInstall.inf", earlierLog), LogDigestCheck::Matches);
    EXPECT_EQ(bench.disk.AllPaths(), before);
    EXPECT_EQ(bench.disk.Bytes(Install + "old.txt"), "old");
    EXPECT_EQ(bench.disk.Bytes(Install + "UnInstall.exe"), "old uninstaller");
    EXPECT_EQ(bench.Log(), earlierLog);
    EXPECT_TRUE(bench.system.registry.HasKey(HkeyLocalMachine, Key));
}

// The entry for sub\big.bin does not fit on the disk: the half-written file
// goes first, so its folder goes without a question. When it cannot be
// removed at once (another program holds it for a moment), the rollback
// tries again.
TEST(RollbackJournal, AFileCutShortByAFullDiskIsRemovedBeforeTheFolders) {
    for (const int refusals : {0, 1}) {
        SCOPED_TRACE(refusals);
        Bench bench;
        test::PackBuilder pack;
        Entry(pack, "a.txt", "aaaaaaaaaa");
        Entry(pack, "sub\\big.bin", std::string(100, 'b'));
        bench.Pack(1, pack);
        const Lines before = bench.disk.AllPaths();
        // a.txt takes 10 of the 50 bytes, which leaves 40 for the 100 bytes of big.bin. The write
        // therefore breaks off after the file was created, and a partial file exists when the
        // rollback begins.
        bench.disk.spaceLeft = 50;
        bench.disk.RefuseDeletion(Install + "sub\\big.bin", refusals);
        bench.StartAndRun();
        EXPECT_EQ(bench.ui.events.back(),
                  "message Demo: Fatal Error!\nCan't create file\n" + Install + "sub\\big.bin\nInstall aborted.");
        // One attempt when nothing is in the way, two when the first is refused. If the partial
        // file were still there when the folders are handled, the question about sub would find no
        // queued answer.
        EXPECT_EQ(bench.disk.DeleteAttempts(Install + "sub\\big.bin"), refusals + 1);
        EXPECT_EQ(bench.disk.AllPaths(), before);
        EXPECT_FALSE(bench.system.registry.HasKey(HkeyLocalMachine, Key));
    }
}

// The earlier file cannot be kept aside: it is not replaced, and nothing
// else stays.
TEST(RollbackJournal, AFileThatCannotBeKeptAsideIsNotReplaced) {
    Bench bench;
    bench.disk.AddFolder("D:\\TEMP");
    bench.disk.AddFile(Install + "a.txt", "the user's");
    test::PackBuilder pack;
    Entry(pack, "a.txt", "ours");
    bench.Pack(1, pack);
    const Lines before = bench.disk.AllPaths();
    // The fake system numbers its temporary names from 1 and the journal's folder is the first to
    // ask for one, hence ~PB1.TMP. Inside it the kept copies are named by number. Asking for
    // another temporary name before the journal's would make this path wrong.
    bench.disk.MakeUncreatable("D:\\ProgramData\\InstallSuite\\~PB1.TMP\\1");   // the first copy
    bench.StartAndRun();
    EXPECT_EQ(bench.ui.events.back(),
              "message Demo: Fatal Error!\nCan't create file\n" + Install + "a.txt\nInstall aborted.");
    EXPECT_EQ(bench.disk.AllPaths(), before);
    EXPECT_EQ(bench.disk.Bytes(Install + "a.txt"), "the user's");
}

// C:\Apps\Demo and the folder on the way to it are made with the rights of
// Program Files; what is made below them inherits those.
TEST(EntryInstaller, TheInstallationFolderItMakesHasTheRightsOfProgramFilesFromItsCreation) {
    Bench bench;
    test::PackBuilder pack;
    Entry(pack, "sub\\a.txt", "a");
    bench.Pack(1, pack);
    bench.StartAndRun();
    EXPECT_EQ(bench.state.installState, InstallState::Finished);
    // The outer folder is made first. Just the two folders up to the installation folder are
    // listed; sub is made in the ordinary way.
    EXPECT_EQ(bench.disk.installFolders, (Lines{"C:\\Apps", "C:\\Apps\\Demo"}));
    EXPECT_TRUE(bench.disk.IsFolderAt(Install + "sub"));
    EXPECT_EQ(bench.disk.foldersWithRights, Lines{}) << "no folder gets its rights after it exists";
}

// An installation folder that exists and lets others write gets the rights
// of Program Files before anything is written into it; one that cannot be
// given them is a fatal error before any change. Inside Program Files its
// rights stay as they are.
TEST(EntryInstaller, AnExistingInstallationFolderThatOthersMayWriteIsSecuredFirst) {
    for (const bool refused : {false, true}) {
        SCOPED_TRACE(refused ? "refused" : "taken");
        Bench bench;
        bench.disk.AddFile(Install + "theirs.txt", "the user's");
        // Done after the file was added, since adding it also makes the folder whose rights are
        // changed here.
        bench.disk.LetOthersWrite(Install);
        bench.disk.refuseRights = refused;
        test::PackBuilder pack;
        Entry(pack, "a.txt", "a");
        bench.Pack(1, pack);
        const Lines before = bench.disk.AllPaths();
        bench.StartAndRun();
        if (!refused) {
            EXPECT_EQ(bench.state.installState, InstallState::Finished);
            EXPECT_EQ(bench.disk.foldersWithRights, Lines{"C:\\Apps\\Demo"});
            EXPECT_FALSE(bench.disk.OthersMayWrite(Install));
            continue;
        }
        EXPECT_EQ(bench.ui.events.back(),
                  "message Demo: Fatal Error!\nCan't create file\nC:\\Apps\\Demo\nInstall aborted.");
        // Not even the component's name was reported, so the failure came before the first
        // component was begun.
        EXPECT_EQ(bench.ui.progress, Lines{}) << "nothing was installed";
        // Lets go of what the run keeps for a later rollback, as at the end of the process, so
        // that the comparison of the disk does not see Setup's own folders.
        bench.installation->DiscardKeptFiles();
        EXPECT_EQ(bench.disk.AllPaths(), before);
    }

    Bench inProgramFiles;
    // Makes C:\Apps the Program Files folder of this machine, so that C:\Apps\Demo lies inside it.
    // The folder is open to others just as in the rounds above, yet its rights must stay
    // untouched.
    inProgramFiles.system.registry.AddString(HkeyLocalMachine, CurrentVersionKey, ProgramFilesValue, "C:\\Apps");
    inProgramFiles.disk.AddFolder(Install);
    inProgramFiles.disk.LetOthersWrite(Install);
    test::PackBuilder pack;
    Entry(pack, "a.txt", "a");
    inProgramFiles.Pack(1, pack);
    inProgramFiles.StartAndRun();
    EXPECT_EQ(inProgramFiles.state.installState, InstallState::Finished);
    EXPECT_EQ(inProgramFiles.disk.foldersWithRights, Lines{});
}

// The kept copy of a replaced file is changed on the disk while the fatal
// error shows: the rollback writes back what it held, with the file's date
// and attributes. The folders Setup keeps copies and runs programs in are
// private ones.
TEST(RollbackJournal, TheRollbackRestoresTheCopyItHeldNotWhatIsOnTheDiskThen) {
    Bench bench;
    bench.disk.AddFolder("D:\\TEMP");
    bench.disk.AddFile(Install + "a.txt", "the user's", 77, ArchiveBit | ReadOnlyBit);
    // The failure comes from a second component, so that a.txt is already replaced and its copy
    // kept when it happens. The component runs a program from %Temp%, which adds a temporary
    // folder of its own to the two of the journal.
    bench.settings.components.push_back(Component("Tool"));
    bench.settings.components[1].runProgram = "%Temp%\\tool.exe";
    bench.settings.components[1].destination = "%Temp%\\";
    test::PackBuilder first;
    Entry(first, "a.txt", "ours");
    bench.Pack(1, first);
    test::PackBuilder second;
    Entry(second, "tool.exe", "MZ tool");
    DamagedEntry(second, "broken.dat", "broken");
    bench.Pack(2, second);
    bench.ui.onMessage = [&] {
        for (const std::string& path : bench.disk.AllPaths()) {
            if (path.rfind("D:\\TEMP\\", 0) == 0 && bench.disk.IsFile(path) && bench.disk.Bytes(path) == "the user's") {
                auto file = bench.disk.CreateForWriting(path);
                ASSERT_TRUE(file);
                file->Write(reinterpret_cast<const unsigned char*>("swapped!"), 8);
            }
        }
    };
    bench.StartAndRun();
    EXPECT_EQ(bench.disk.Bytes(Install + "a.txt"), "the user's");
    EXPECT_EQ(bench.disk.Date(Install + "a.txt"), 77);
    EXPECT_EQ(bench.disk.Attributes(Install + "a.txt"), ArchiveBit | ReadOnlyBit);
    // The journal's (the suite's folder and the run's) and the component's.
    ASSERT_EQ(bench.disk.privateFolders.size(), 3u);
    for (const std::string& folder : bench.disk.privateFolders) {
        EXPECT_EQ(folder.rfind("D:\\", 0), 0u) << folder;
        EXPECT_FALSE(bench.disk.Exists(folder)) << folder;
    }
}

// ---- Journal -----------------------------------------------------------------

// What the next run of Setup (or the uninstaller) does with the product's
// journal once the user agrees: the journal judged, then undone.
InterruptedInstallation UndoJournal(Bench& bench, const std::string& product = "Demo") {
    const JournalPorts ports{bench.disk, bench.disk, bench.system};
    const FoundJournal found = FindInstallJournal(product, ports);
    // A refused journal would make the undoing below do nothing, which could look like a journal
    // that had nothing to undo. The expectation keeps the two apart.
    EXPECT_NE(found.state, JournalState::Refused);
    return UndoInstallJournal(found, ports);
}

const std::string JournalsFolder = "D:\\ProgramData\\InstallSuite\\";

// Registry strings come with their closing zero. It is removed here so that the text can be used
// as a path or compared with one.
std::string StringValue(Bench& bench, const std::string& key, const std::string& name) {
    std::string text = bench.system.registry.Value(HkeyLocalMachine, key, name).second;
    while (!text.empty() && text.back() == '\0') text.pop_back();
    return text;
}

// A re-installation over an earlier one (a replaced file, the registration
// and the digest of its log), ended by force after `steps` steps: the next
// run undoes it from the journal alone, whatever the step.
TEST(InstallationJournal, TheNextRunUndoesAnInstallationEndedByForceAtAnyStep) {
    // The number of steps runs past the end of the installation, and the loop inside stops at the
    // finish. The smaller counts therefore cut it short at different places, and the larger ones
    // test a completed installation that was never closed properly.
    for (int steps = 1; steps <= 12; ++steps) {
        SCOPED_TRACE(steps);
        Bench bench;
        bench.disk.AddFile(Install + "a.txt", "the user's", 77, ArchiveBit | ReadOnlyBit);
        bench.system.registry.AddString(HkeyLocalMachine, Key, "DisplayName", "Demo");
        bench.system.registry.AddString(HkeyLocalMachine, Key, "UninstallString", "\"C:\\Elsewhere\\UnInstall.EXE\"");
        test::PackBuilder pack;
        Entry(pack, "a.txt", "ours");
        Entry(pack, "sub\\deeper\\b.txt", "b");
        Entry(pack, "c.txt", "c");
        bench.Pack(1, pack);
        const Lines before = bench.disk.AllPaths();
        const auto registrationBefore = bench.system.registry.Value(HkeyLocalMachine, Key, "UninstallString");

        bench.Start();
        for (int i = 0; i < steps && bench.state.installState != InstallState::Finished; ++i) bench.installation->RunInstallStep();
        const bool finished = bench.state.installState == InstallState::Finished;
        // Read before the driver is destroyed, as a later run would find it: the key of the
        // product holds the path of the journal.
        const std::string journal = StringValue(bench, InstallJournalKeyPath("Demo"), JournalPathValue);
        EXPECT_EQ(journal.rfind(JournalsFolder + "~PB", 0), 0u) << journal;
        bench.installation.reset();   // the forced end: nothing of the process runs any more

        const InterruptedInstallation result = UndoJournal(bench);
        EXPECT_FALSE(bench.system.registry.HasKey(HkeyLocalMachine, InstallJournalKeyPath("Demo")));
        EXPECT_FALSE(bench.disk.Exists(JournalsFolder)) << "the journal's folders go with it";
        if (finished) {
            // A completed installation leaves a journal that says so. The next run removes the
            // journal but undoes nothing, so the new file stays.
            EXPECT_EQ(result, InterruptedInstallation::None) << "a completed installation stays";
            EXPECT_EQ(bench.disk.Bytes(Install + "a.txt"), "ours");
            continue;
        }
        EXPECT_EQ(result, InterruptedInstallation::Undone);
        Lines after = bench.disk.AllPaths();
        EXPECT_EQ(after, before);
        EXPECT_EQ(bench.disk.Bytes(Install + "a.txt"), "the user's");
        EXPECT_EQ(bench.disk.Date(Install + "a.txt"), 77);
        EXPECT_EQ(bench.disk.Attributes(Install + "a.txt"), ArchiveBit | ReadOnlyBit);
        EXPECT_EQ(bench.system.registry.Value(HkeyLocalMachine, Key, "UninstallString"), registrationBefore);
        EXPECT_TRUE(bench.system.registry.SubKeys(HkeyLocalMachine, LogDigestsKey).empty());
        // The first undoing removes the key as well, so a second one finds no journal and cannot
        // undo anything twice.
        EXPECT_EQ(UndoJournal(bench), InterruptedInstallation::None) << "once";
    }
}

// A file another program holds open through the rollback stays in the
// journal for the next run, which removes it once it can, and with it the
// installation folder when the installation made it.
TEST(InstallationJournal, AFileHeldOpenThroughTheRollbackIsLeftToTheNextRunWithTheFoldersMadeForIt) {
    for (const bool folderExisted : {true, false}) {
        SCOPED_TRACE(folderExisted ? "into an existing folder" : "into a new folder");
        Bench bench;
        test::PackBuilder pack;
        Entry(pack, "a.txt", "a");
        Entry(pack, "held.txt", "held");
        bench.Pack(1, pack);
        if (folderExisted) bench.disk.AddFolder(Install);
        // The rollback asks about the folders it made, which still hold the file.
        if (!folderExisted) bench.ui.yesNoAnswers = {false, false};
        const Lines before = bench.disk.AllPaths();
        bench.Start();
        bench.installation->RunInstallStep();
        bench.installation->RunInstallStep();
        bench.installation->RunInstallStep();
        ASSERT_TRUE(bench.disk.Exists(Install + "held.txt"));
        // A hundred refusals outlast the six attempts of the rollback and leave enough for the
        // first call of UndoJournal, which has to report what is left over and keep the journal.
        bench.disk.RefuseDeletion(Install + "held.txt", 100);
        bench.installation->CancelInstallation();
        bench.installation->DiscardKeptFiles();
        EXPECT_FALSE(bench.disk.Exists(Install + "a.txt"));
        EXPECT_TRUE(bench.disk.Exists(Install + "held.txt"));
        ASSERT_TRUE(bench.system.registry.HasKey(HkeyLocalMachine, InstallJournalKeyPath("Demo")));
        bench.installation.reset();

        EXPECT_EQ(UndoJournal(bench), InterruptedInstallation::LeftOver);
        EXPECT_TRUE(bench.disk.Exists(Install + "held.txt"));
        // Stands for the other program letting go of the file. The same journal is then enough to
        // remove the file and the folders made for it.
        bench.disk.RefuseDeletion(Install + "held.txt", 0);
        EXPECT_EQ(UndoJournal(bench), InterruptedInstallation::Undone);
        EXPECT_EQ(bench.disk.AllPaths(), before);
        EXPECT_FALSE(bench.system.registry.HasKey(HkeyLocalMachine, InstallJournalKeyPath("Demo")));
    }
}

TEST(InstallationJournal, LinesRoundTripAndALineCutShortIsNeverActedOn) {
    InstallJournal journal;
    journal.productName = "Demo";
    journal.installFolder = "C:\\A\\";
    journal.folders = {"C:\\A", "C:\\A\\B"};
    journal.files = {"C:\\A\\B\\x.txt"};
    journal.kept = {KeptJournalFile{"C:\\A\\y.txt", "D:\\T\\1", -5, 0x21, std::string(64, 'e')}};
    // The value holds a zero and a tab. The tab also separates the fields of a journal line, so
    // such bytes must be written in another form and come back unchanged. The length of 4 is given
    // because the literal alone would end at the zero.
    journal.keys = {SavedRegistryKey{"Software\\K", true, {SavedRegistryValue{"V", 1, std::string("a\0\tb", 4)},
                                                         SavedRegistryValue{"Empty", 0, ""}},
                                     {"Gone"}}};
    journal.tempFolders = {"D:\\T2\\"};
    const std::string bytes = FormatInstallJournal(journal);
    InstallJournal read;
    ASSERT_TRUE(ParseInstallJournal(bytes, read));
    // Comparing the text written again covers the fields that are not checked one by one below.
    EXPECT_EQ(FormatInstallJournal(read), bytes);
    EXPECT_EQ(read.installFolder, "C:\\A\\");
    EXPECT_EQ(read.kept[0].date, -5);
    EXPECT_EQ(read.kept[0].digest, std::string(64, 'e'));
    EXPECT_EQ(read.keys[0].values[0].bytes, std::string("a\0\tb", 4));
    ASSERT_EQ(read.keys[0].values.size(), 2u) << "an empty value of type 0 is a value";
    EXPECT_EQ(read.keys[0].absentValues, Lines{"Gone"});
    // The added line has no line end, as when the process stops in the middle of writing. It is
    // dropped and the parse still succeeds. The same object is used again, so parsing has to
    // replace its contents: otherwise the files would be listed twice.
    ASSERT_TRUE(ParseInstallJournal(bytes + "File\tC:\\half", read));
    EXPECT_EQ(read.files, journal.files);
    ASSERT_TRUE(ParseInstallJournal(bytes + "Complete\r\n", read));
    EXPECT_TRUE(read.complete);
    ASSERT_TRUE(ParseInstallJournal(bytes + "Complete\r\nRollback\r\n", read));
    EXPECT_FALSE(read.complete) << "a rollback after the completion is to be finished";
    // Other than a last line without its end, a first line that is not the journal's or a whole
    // line of an unknown kind makes the entire parse fail.
    EXPECT_FALSE(ParseInstallJournal("junk\r\n", read));
    EXPECT_FALSE(ParseInstallJournal(bytes + "Unknown\tx\r\n", read));
}

// An installation ended by force after its first file, whose journal is
// then changed, moved or planted as each case says: the journal is refused
// and nothing is changed.
TEST(InstallationJournal, AJournalThatNoLongerMatchesItsDigestOrItsPlaceIsRefused) {
    struct Case {
        const char* name;
        std::function<void(Bench&, const std::string& journal)> tamper;
    };
    auto registry = [](Bench& bench) -> test::FakeRegistry& { return bench.system.registry; };
    const std::string key = InstallJournalKeyPath("Demo");
    const Case cases[] = {
        {"a line inserted", [](Bench& bench, const std::string& journal) {
             bench.disk.AddFile(journal, ReplaceAll(bench.disk.Bytes(journal), "Product\tDemo\r\n",
                                                    "Product\tDemo\r\nFile\tC:\\WINDOWS\\system32\\kernel.dll\r\n"));
         }},
        {"a line changed", [](Bench& bench, const std::string& journal) {
             bench.disk.AddFile(journal, ReplaceAll(bench.disk.Bytes(journal), "a.txt", "b.txt"));
         }},
        {"the digest changed", [&](Bench& bench, const std::string&) {
             std::string digest = StringValue(bench, key, JournalDigestValue);
             // Exchanges the last digit for another valid one, so the digest keeps its length and
             // form and differs in value alone.
             digest.back() = digest.back() == '0' ? '1' : '0';
             registry(bench).AddString(HkeyLocalMachine, key, JournalDigestValue, digest);
         }},
        {"the digest gone", [&](Bench& bench, const std::string&) {
             registry(bench).AddString(HkeyLocalMachine, key, JournalDigestValue, "");
         }},
        {"its folder open to others", [](Bench& bench, const std::string& journal) {
             bench.disk.LetOthersWrite(FolderPart(journal));
         }},
        {"the journals' folder open to others", [](Bench& bench, const std::string&) {
             bench.disk.LetOthersWrite(JournalsFolder);
         }},
        {"a journal in the user's temporary folder, as earlier versions kept it", [&](Bench& bench, const std::string& journal) {
             // The journal's bytes are copied unchanged, so they still match the stored digest.
             // What has to lead to the refusal is the place it lies in.
             bench.disk.AddFile("D:\\TEMP\\~PB9.TMP\\journal", bench.disk.Bytes(journal));
             registry(bench).AddString(HkeyLocalMachine, key, JournalPathValue, "D:\\TEMP\\~PB9.TMP\\journal");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bench bench;
        bench.disk.AddFolder(Install);
        bench.disk.AddFile("C:\\WINDOWS\\system32\\kernel.dll", "MZ system");
        test::PackBuilder pack;
        Entry(pack, "a.txt", "a");
        Entry(pack, "b.txt", "b");
        bench.Pack(1, pack);
        bench.Start();
        // The second step installs a.txt, the first file. Then the driver is destroyed without a
        // cancel, which leaves the journal and its key behind.
        bench.installation->RunInstallStep();
        bench.installation->RunInstallStep();
        ASSERT_TRUE(bench.disk.Exists(Install + "a.txt"));
        const std::string journal = StringValue(bench, key, JournalPathValue);
        bench.installation.reset();
        c.tamper(bench, journal);
        // Taken after the change to the journal, so that the comparison shows what the undoing
        // does and not what the case itself did.
        const Lines before = bench.disk.AllPaths();

        const JournalPorts ports{bench.disk, bench.disk, bench.system};
        const FoundJournal found = FindInstallJournal("Demo", ports);
        EXPECT_EQ(found.state, JournalState::Refused);
        EXPECT_EQ(UndoInstallJournal(found, ports), InterruptedInstallation::None);
        EXPECT_EQ(bench.disk.AllPaths(), before) << "nothing is undone";
        EXPECT_EQ(bench.disk.Bytes("C:\\WINDOWS\\system32\\kernel.dll"), "MZ system");
        // Forgetting removes the key, so the next run does not meet the same journal again. The
        // files of the broken installation stay, as there is no list left to go by.
        ForgetRefusedJournal(found, ports);
        EXPECT_FALSE(registry(bench).HasKey(HkeyLocalMachine, key));
        EXPECT_TRUE(bench.disk.Exists(Install + "a.txt")) << "what the installation made stays";
    }
}

// A journal in its place and matching its digest, written by an
// installation into C:\Apps\Demo that then names what no installation of the
// product can change: each such line is skipped and named, and the
// product's own lines are undone.
TEST(InstallationJournal, AMatchingJournalUndoesOnlyWhatTheInstallationCanHaveChanged) {
    Bench bench;
    bench.disk.AddFolder(Install);
    bench.disk.AddFile("C:\\WINDOWS\\system32\\kernel.dll", "MZ system");
    bench.disk.AddFile("C:\\WINDOWS\\win.ini", "[windows]");
    bench.disk.AddFile("C:\\OtherApp\\other.exe", "MZ other");
    bench.disk.AddFile("C:\\Users\\me\\evil.bin", "MZ evil");
    bench.disk.AddFile("C:\\Users\\me\\Desktop\\notes.txt", "the user's");
    bench.disk.AddFolderLink(Install + "link", "C:\\WINDOWS");
    bench.disk.AddFile(Install + "own.txt", "ours");
    bench.disk.AddFile("C:\\Users\\me\\Programs\\Demo\\Demo.lnk", "link to own.txt");
    bench.disk.AddFile("C:\\Users\\me\\Desktop\\Demo.lnk", "link to own.txt");
    bench.system.registry.AddString(HkeyLocalMachine, "Software\\Microsoft\\Windows\\CurrentVersion\\Run", "x", "y");
    bench.system.registry.AddString(HkeyLocalMachine, "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Other",
                                    "DisplayName", "Other");
    const Lines registryBefore = bench.system.registry.Dump();

    // The journal as an installation writes it, its digest beside its key.
    const std::string folder = CreateJournalFolder(bench.system, bench.disk);
    ASSERT_EQ(folder.rfind(JournalsFolder, 0), 0u);
    bench.disk.AddFile(folder + "1", "MZ evil");
    // The journal below gives this copy the digest of "as kept", which these bytes do not have.
    // The line itself is in order and is not among the skipped ones; the difference is found when
    // the copy would be written back.
    bench.disk.AddFile(folder + "2", "changed since");
    const std::string evilDigest = Sha256Hex("MZ evil");
    // The first two keys belong to the system and to another product, the third is the stored
    // digest of another product's log. The key named own is this product's registration, marked as
    // not present before, so undoing it means removing it.
    SavedRegistryKey run{"Software\\Microsoft\\Windows\\CurrentVersion\\Run", true, {SavedRegistryValue{"evil", 1, "x"}}};
    SavedRegistryKey other{"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Other", false, {}};
    SavedRegistryKey digest{LogDigestKeyPath("C:\\OtherApp\\UnInstall.inf"), true,
                            {SavedRegistryValue{LogPathValue, 1, std::string("C:\\OtherApp\\UnInstall.inf") + '\0'},
                             SavedRegistryValue{LogDigestValue, 1, std::string(64, '0') + '\0'}}};
    SavedRegistryKey own{Key, false, {}};
    // The lines of the journal put together by hand. They mix paths outside the product, a parent
    // step, a path through a link, a kept copy with a wrong target and one with a wrong source,
    // and at the end three files that do belong to the product: one in its folder and two
    // shortcuts.
    const std::string bytes =
        std::string(JournalFirstLine) + "\r\n" + JournalLine({"Product", "Demo"}) + JournalLine({"Install", Install}) +
        JournalLine({"File", "C:\\WINDOWS\\system32\\kernel.dll"}) + JournalLine({"File", Install + "..\\..\\WINDOWS\\win.ini"}) +
        JournalLine({"File", Install + "link\\win.ini"}) + JournalLine({"File", "C:\\Users\\me\\Desktop\\notes.txt"}) +
        JournalLine({"Folder", "C:\\OtherApp"}) + JournalLine({"Temp", "C:\\OtherApp\\"}) +
        JournalKeptLine(KeptJournalFile{"C:\\WINDOWS\\system32\\evil.dll", folder + "1", 0, 0, evilDigest}) +
        JournalKeptLine(KeptJournalFile{Install + "tool.exe", "C:\\Users\\me\\evil.bin", 0, 0, evilDigest}) +
        JournalKeptLine(KeptJournalFile{Install + "changed.exe", folder + "2", 0, 0, Sha256Hex("as kept")}) +
        JournalKeyLine(run) + JournalKeyLine(other) + JournalKeyLine(digest) + JournalKeyLine(own) +
        JournalLine({"File", Install + "own.txt"}) + JournalLine({"File", "C:\\Users\\me\\Programs\\Demo\\Demo.lnk"}) +
        JournalLine({"File", "C:\\Users\\me\\Desktop\\Demo.lnk"});
    bench.disk.AddFile(folder + JournalFileName, bytes);
    const std::string key = InstallJournalKeyPath("Demo");
    bench.system.registry.AddString(HkeyLocalMachine, key, JournalPathValue, folder + JournalFileName);
    bench.system.registry.AddString(HkeyLocalMachine, key, JournalDigestValue, JournalDigest::TextOf(bytes));

    const JournalPorts ports{bench.disk, bench.disk, bench.system};
    const FoundJournal found = FindInstallJournal("Demo", ports);
    ASSERT_EQ(found.state, JournalState::Interrupted);
    EXPECT_EQ(found.journal.skipped,
              (Lines{"C:\\OtherApp\\", "C:\\WINDOWS\\system32\\kernel.dll", Install + "..\\..\\WINDOWS\\win.ini",
                     Install + "link\\win.ini", "C:\\Users\\me\\Desktop\\notes.txt", "C:\\WINDOWS\\system32\\evil.dll",
                     Install + "tool.exe", "HKEY_LOCAL_MACHINE\\" + run.path, "HKEY_LOCAL_MACHINE\\" + other.path,
                     "HKEY_LOCAL_MACHINE\\" + digest.path, "C:\\OtherApp\\"}));
    const std::string question = InterruptedInstallationQuestion(found);
    EXPECT_EQ(question.rfind("An installation of Demo was interrupted. Undo what it had changed?\n\n" +
                             std::string(SkippedJournalLinesText) + "\nC:\\OtherApp\\\n", 0), 0u) << question;
    // Eleven things were skipped. The question names ten of them and sums up the rest as "(1
    // more)", so that it does not grow with the journal.
    EXPECT_NE(question.find("\n(1 more)"), std::string::npos) << question;

    EXPECT_EQ(UndoInstallJournal(found, ports), InterruptedInstallation::Undone);
    for (const auto& [path, content] : std::vector<std::pair<std::string, std::string>>{
             {"C:\\WINDOWS\\system32\\kernel.dll", "MZ system"}, {"C:\\WINDOWS\\win.ini", "[windows]"},
             {"C:\\OtherApp\\other.exe", "MZ other"}, {"C:\\Users\\me\\Desktop\\notes.txt", "the user's"}}) {
        EXPECT_EQ(bench.disk.Bytes(path), content) << path;
    }
    EXPECT_FALSE(bench.disk.Exists("C:\\WINDOWS\\system32\\evil.dll"));
    EXPECT_FALSE(bench.disk.Exists(Install + "tool.exe"));
    EXPECT_FALSE(bench.disk.Exists(Install + "changed.exe")) << "a copy that changed is not written back";
    // The copy of the registry was made before the journal's own key was added, so the comparison
    // also shows that this key is gone.
    EXPECT_EQ(bench.system.registry.Dump(), registryBefore) << "only the product's own key, which was not there";
    for (const std::string& gone : {Install + "own.txt", std::string("C:\\Users\\me\\Programs\\Demo\\Demo.lnk"),
                                    std::string("C:\\Users\\me\\Desktop\\Demo.lnk")}) {
        EXPECT_FALSE(bench.disk.Exists(gone)) << gone;
    }
    EXPECT_FALSE(bench.disk.Exists(JournalsFolder));
}

// A journal that names nothing done (its run ended before the first line
// was vouched for) or that is gone: its key and folder go without a word.
TEST(InstallationJournal, AJournalThatNamesNothingDoneOrIsGoneIsForgottenWithoutAWord) {
    for (const bool gone : {false, true}) {
        SCOPED_TRACE(gone ? "gone" : "nothing vouched for");
        Bench bench;
        const std::string folder = CreateJournalFolder(bench.system, bench.disk);
        const std::string key = InstallJournalKeyPath("Demo");
        bench.disk.AddFile(folder + JournalFileName, std::string(JournalFirstLine) + "\r\n");
        // Removes the file but leaves its folder and the key that names it, so both still have to
        // be cleared away.
        if (gone) bench.disk.RemoveFile(folder + JournalFileName);
        bench.system.registry.AddString(HkeyLocalMachine, key, JournalPathValue, folder + JournalFileName);
        bench.system.registry.AddString(HkeyLocalMachine, key, JournalDigestValue, JournalDigest::TextOf(""));
        const JournalPorts ports{bench.disk, bench.disk, bench.system};
        const FoundJournal found = FindInstallJournal("Demo", ports);
        EXPECT_EQ(found.state, JournalState::Gone);
        ForgetRefusedJournal(found, ports);
        EXPECT_FALSE(bench.system.registry.HasKey(HkeyLocalMachine, key));
        EXPECT_FALSE(bench.disk.Exists(JournalsFolder));
    }
}

// The suite's folder of journals made by someone else is never used: the
// installation goes on without a journal.
TEST(InstallationJournal, AJournalsFolderThatOthersMayWriteIsNotUsed) {
    Bench bench;
    bench.disk.AddFolder(JournalsFolder);
    bench.disk.LetOthersWrite(JournalsFolder);
    test::PackBuilder pack;
    Entry(pack, "a.txt", "a");
    bench.Pack(1, pack);
    bench.Start();
    bench.installation->RunInstallStep();
    bench.installation->RunInstallStep();
    EXPECT_TRUE(bench.disk.Exists(Install + "a.txt"));
    // Without a folder it may use, the installation also writes no key, as a key would send the
    // next run to a journal that does not exist.
    EXPECT_FALSE(bench.system.registry.HasKey(HkeyLocalMachine, InstallJournalKeyPath("Demo")));
    Lines inside;
    for (const std::string& path : bench.disk.AllPaths()) {
        if (path.rfind(JournalsFolder, 0) == 0 && path != JournalsFolder) inside.push_back(path);
    }
    EXPECT_EQ(inside, Lines{});
}

// ---- Outcome -----------------------------------------------------------------

// Each end of an installation, as the driver reports it, and the exit code a
// start with switches turns it into: completed, cancelled before the start
// or after it, failed with a whole rollback, and one that left a file held
// open to the next run.
TEST(InstallOutcome, EachEndIsAValueWithItsExitCode) {
    {
        Bench bench;
        test::PackBuilder pack;
        Entry(pack, "a.txt", "a");
        bench.Pack(1, pack);
        // An outcome that nobody has filled in gives the same exit code as a cancelled
        // installation.
        EXPECT_EQ(ExitCodeOf(InstallOutcome()), 2) << "left before the installation began";
        bench.StartAndRun();
        EXPECT_EQ(bench.installation->Outcome().end, InstallEnd::Completed);
        EXPECT_EQ(ExitCodeOf(bench.installation->Outcome()), 0);
        // The outcome is replaced, not kept from the first end: completed becomes cancelled, and
        // the exit code goes from 0 to 2.
        bench.installation->CancelInstallation();   // the close box after the end, and Yes
        EXPECT_EQ(bench.installation->Outcome().end, InstallEnd::CancelledAndRolledBack);
        EXPECT_EQ(ExitCodeOf(bench.installation->Outcome()), 2);
    }
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held ? "a file held through the rollback" : "a whole rollback");
        Bench bench;
        test::PackBuilder pack;
        Entry(pack, "a.txt", "a");
        DamagedEntry(pack, "b.txt", "b");
        bench.Pack(1, pack);
        // With the folder already there, the file held through the rollback leads to no question
        // about it.
        bench.disk.AddFolder(Install);
        bench.Start();
        bench.installation->RunInstallStep();
        bench.installation->RunInstallStep();
        // Set after a.txt was installed and before the step that meets the damaged b.txt, so that
        // the rollback is the first to be refused. The exit code then tells a complete rollback,
        // 3, from one that left something, 4.
        if (held) bench.disk.RefuseDeletion(Install + "a.txt", 100);
        bench.Run();
        const InstallOutcome& outcome = bench.installation->Outcome();
        EXPECT_EQ(outcome.end, InstallEnd::Failed);
        EXPECT_EQ(outcome.errorPath, Install + "b.txt");
        EXPECT_EQ(outcome.rollbackComplete, !held);
        EXPECT_EQ(outcome.leftBehind, held ? Lines{Install + "a.txt"} : Lines{});
        EXPECT_EQ(ExitCodeOf(outcome), held ? 4 : 3);
        EXPECT_EQ(bench.state.quitRequest, QuitRequest::Ended);
    }
}

// ---- Driver ------------------------------------------------------------------

TEST(InstallDriver, AnUnselectedComponentOpensNothingAndAMissingPackShowsItsNameAndAnEmptyLine) {
    Bench bench;
    bench.settings.createUninstaller = 0;
    bench.settings.components = {Component("Left out"), Component("Missing pack")};
    bench.settings.components[0].selected = 0;
    // Without this the checked box of the fake page would select the component again. A component
    // that cannot be changed keeps the setting it came with.
    bench.settings.components[0].changeable = 0;
    test::PackBuilder pack;
    Entry(pack, "a.txt", "a");
    bench.Pack(1, pack);
    bench.StartAndRun();
    EXPECT_EQ(bench.ui.progress, (Lines{"Missing pack", ""}));
    EXPECT_FALSE(bench.disk.Exists(Install + "a.txt"));
}

// Two components: pack 1 is whole, pack 2 is damaged as each case says.
TEST(InstallDriver, APackThatIsThereButDamagedIsAFatalErrorBeforeItsFirstFile) {
    struct Case {
        const char* what;
        std::function<void(Bench&)> damage;
        std::string message;   // "" for an installation that completes
    };
    test::PackBuilder whole;
    Entry(whole, "b.txt", "b");
    Entry(whole, "c.txt", "c");
    const std::string wholeBytes(whole.Bytes().begin(), whole.Bytes().end());
    // Gives pack 2 a record of the size and checksum of the given bytes, whatever lies on the disk
    // later. The component is made unchangeable so that the selected value given here is the one
    // that counts.
    auto recorded = [&](Bench& bench, const std::string& bytes, bool selected) {
        bench.settings.components[1].selected = selected ? 1 : 0;
        bench.settings.components[1].changeable = 0;
        bench.settings.hasPackIntegrity = true;
        bench.settings.packIntegrity = {
            PackIntegrity{2, bytes.size(), Crc32(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size())}};
    };
    // Ends just before the name of the second entry, so what remains is a pack with one whole
    // entry. Its form gives no sign that something is missing, and the record is needed to notice
    // it.
    const std::string cutAfterEntry = wholeBytes.substr(0, wholeBytes.find("c.txt"));
    const Case cases[] = {
        {"no magic", [&](Bench& b) { b.disk.AddFile("C:\\Setup\\2", "PackContainex\r\n" + wholeBytes.substr(15)); },
         "Fatal Error!\nCorrupted file\nC:\\Setup\\2\nInstall aborted."},
        {"empty file", [&](Bench& b) { b.disk.AddFile("C:\\Setup\\2", ""); },
         "Fatal Error!\nCorrupted file\nC:\\Setup\\2\nInstall aborted."},
        {"cut after a whole entry, with the record",
         [&](Bench& b) { recorded(b, wholeBytes, true); b.disk.AddFile("C:\\Setup\\2", cutAfterEntry); },
         "Fatal Error!\nCRC-Checksum error\nC:\\Setup\\2\nInstall aborted."},
        {"one byte changed, with the record",
         [&](Bench& b) {
             recorded(b, wholeBytes, true);
             std::string changed = wholeBytes;
             // Position 20 lies behind the 15 bytes of the first line, so the pack is still
             // recognised and the change has to be found by the checksum.
             changed[20] ^= 1;
             b.disk.AddFile("C:\\Setup\\2", changed);
         },
         "Fatal Error!\nCRC-Checksum error\nC:\\Setup\\2\nInstall aborted."},
        {"missing, with the record", [&](Bench& b) { recorded(b, wholeBytes, true); },
         "Fatal Error!\nCRC-Checksum error\nC:\\Setup\\2\nInstall aborted."},
        {"cut after a whole entry without the record: installs what it holds",
         [&](Bench& b) { b.disk.AddFile("C:\\Setup\\2", cutAfterEntry); }, ""},
        {"whole, with the record", [&](Bench& b) { recorded(b, wholeBytes, true); b.disk.AddFile("C:\\Setup\\2", wholeBytes); },
         ""},
        {"damaged but not selected", [&](Bench& b) { recorded(b, wholeBytes, false); b.disk.AddFile("C:\\Setup\\2", "junk"); },
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bench bench;
        // The messages name a pack by the current folder and its number, so the folder has to be
        // the one that holds the packs.
        bench.system.currentDirectory = "C:\\Setup";
        bench.settings.components.push_back(Component("More"));
        test::PackBuilder first;
        Entry(first, "a.txt", "a");
        bench.Pack(1, first);
        c.damage(bench);
        const Lines before = bench.disk.AllPaths();
        bench.StartAndRun();
        if (c.message.empty()) {
            EXPECT_EQ(bench.state.installState, InstallState::Finished);
            EXPECT_TRUE(bench.disk.IsFile(Install + "a.txt"));
            continue;
        }
        EXPECT_TRUE(bench.installation->Ended());
        ASSERT_FALSE(bench.ui.events.empty());
        EXPECT_EQ(bench.ui.events.back(), "message Demo: " + c.message);
        EXPECT_EQ(bench.installation->Outcome().end, InstallEnd::Failed);
        EXPECT_EQ(bench.disk.AllPaths(), before);
        EXPECT_FALSE(bench.system.registry.HasKey(HkeyLocalMachine, Key));
    }
}

// With the record, nothing is written before every selected pack is checked.
TEST(InstallDriver, TheRecordIsCheckedBeforeTheFirstComponent) {
    Bench bench;
    bench.system.currentDirectory = "C:\\Setup";
    bench.settings.components.push_back(Component("More"));
    test::PackBuilder first;
    Entry(first, "a.txt", "a");
    bench.Pack(1, first);
    bench.Pack(2, first);
    const std::string bytes = bench.disk.Bytes("C:\\Setup\\1");
    bench.settings.hasPackIntegrity = true;
    // Pack 2 is recorded one byte longer than it is. Pack 1 is in order and comes first, so an
    // installation that checked a pack only on reaching it would have installed a.txt by then.
    bench.settings.packIntegrity = {PackIntegrity{2, bytes.size() + 1, 0}};
    bench.StartAndRun();
    EXPECT_EQ(bench.ui.progress, Lines{});
    EXPECT_FALSE(bench.disk.Exists(Install));
}

TEST(InstallDriver, StartTakesTheDirectoryFieldTheExpandedProgramsAndTheComponentBoxes) {
    struct Case {
        const char* field;
        const char* installDir;
    };
    // Spaces around the path are dropped and a backslash is added if there is none. A field left
    // empty or holding just spaces becomes a single backslash.
    const Case cases[] = {
        {"  C:\\Target  ", "C:\\Target\\"}, {"C:\\Target\\", "C:\\Target\\"}, {"", "\\"}, {"   ", "\\"}};
    for (const Case& c : cases) {
        Bench bench;
        bench.ui.directoryField = c.field;
        bench.settings.afterInstallProgram = "%Install%\\after.exe";
        bench.settings.afterInstallParameters = "%'%%Install%%'%";
        bench.settings.uninstallProgram = "%Install%\\u.exe";
        bench.settings.uninstallParameters = "/x";
        bench.settings.components = {Component("Changeable"), Component("Fixed on"), Component("Fixed off"),
                                     Component("Ticked")};
        bench.settings.components[0].selected = 1;
        bench.settings.components[1].changeable = 0;
        bench.settings.components[2].changeable = 0;
        bench.settings.components[2].selected = 0;
        bench.settings.components[3].selected = 0;
        bench.ui.componentChecks = {false, false, true, true};
        bench.Start();

        const std::string dir = c.installDir;
        EXPECT_EQ(bench.state.directories.installDir, dir);
        EXPECT_EQ(bench.settings.afterInstallProgram, dir + "after.exe");
        EXPECT_EQ(bench.settings.afterInstallParameters, "\"" + dir.substr(0, dir.size() - 1) + "\"");
        EXPECT_EQ(bench.settings.uninstallProgram, dir + "u.exe");
        EXPECT_EQ(bench.settings.uninstallParameters, "/x");
        // The two changeable components follow their boxes, false and true. The two fixed ones
        // keep their own setting against the box: the second stays on although its box is off, the
        // third stays off although its box is on.
        const std::int32_t selected[] = {0, 1, 0, 1};
        for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(bench.settings.components[i].selected, selected[i]) << i;
        EXPECT_EQ(bench.state.installState, InstallState::NextComponent);
    }
}

TEST(InstallDriver, AComponentWithAProgramOrATempDestinationInstallsThroughATemporaryFolder) {
    struct Case {
        const char* destination;
        const char* runProgram;
        const char* installedAt;        // where the entry lands
        const char* expectedProgram;    // the program event, or "" for none
    };
    // The temporary folder is ~PB2.TMP because the journal's folder has taken number 1. %Temp% is
    // recognised in small letters too and is replaced without a closing backslash, as the
    // parameters show, while the program's working folder has one. In the last case the program
    // alone leads to a temporary folder, although the files go elsewhere.
    const Case cases[] = {
        {"%Temp%\\", "%Temp%\\setup.exe", "D:\\TEMP\\~PB2.TMP\\setup.exe",
         "program D:\\TEMP\\~PB2.TMP\\setup.exe | /q D:\\TEMP\\~PB2.TMP | D:\\TEMP\\~PB2.TMP\\ | wait"},
        {"%temp%\\x\\", "", "D:\\TEMP\\~PB2.TMP\\x\\setup.exe", ""},
        {"%Install%\\", "%Install%\\setup.exe", "C:\\Apps\\Demo\\setup.exe",
         "program C:\\Apps\\Demo\\setup.exe | /q D:\\TEMP\\~PB2.TMP | C:\\Apps\\Demo\\ | wait"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.destination);
        Bench bench;
        bench.settings.createUninstaller = 0;
        bench.settings.components[0].destination = c.destination;
        bench.settings.components[0].runProgram = c.runProgram;
        bench.settings.components[0].runParameters = "/q %Temp%";
        test::PackBuilder pack;
        Entry(pack, "setup.exe", "MZ");
        bench.Pack(1, pack);
        bool presentWhileRunning = false;
        // The file is looked for during the call itself; after the run the temporary folder is
        // gone.
        bench.ui.onProgram = [&] { presentWhileRunning = bench.disk.IsFile(c.installedAt); };
        // An ended program's image may stay held a moment: the folder still goes.
        bench.disk.RefuseDeletion(c.installedAt, 2);
        bench.StartAndRun();

        Lines programs;
        for (const std::string& e : bench.ui.events) {
            if (e.compare(0, 8, "program ") == 0) programs.push_back(e);
        }
        EXPECT_EQ(programs, *c.expectedProgram ? Lines{c.expectedProgram} : Lines{});
        if (*c.expectedProgram) {
            EXPECT_TRUE(presentWhileRunning);
        }
        EXPECT_TRUE(bench.installation->Record().installedFiles.empty()) << "never recorded";
        EXPECT_FALSE(bench.disk.Exists("D:\\TEMP\\~PB2.TMP"));
        EXPECT_EQ(bench.state.directories.tempDir, "");
        EXPECT_EQ(bench.ui.progress, (Lines{"Core", c.installedAt, ""}));
    }
}

TEST(InstallDriver, FinishingStepsRunInOrder) {
    Bench bench;
    for (const char* folder : {"C:\\Users\\me\\Desktop", "C:\\Users\\me\\AppData\\Microsoft\\Internet Explorer\\Quick Launch",
                               "C:\\Users\\me\\Programs"}) {
        bench.disk.AddFolder(folder);
    }
    ShortcutEntry shortcut;
    shortcut.name = {"Tool"};
    // The entry a.txt serves as the target of the shortcuts and as the program after the
    // installation. It has to be installed first, since a shortcut to a missing target is not
    // made.
    shortcut.target = "%Install%\\a.txt";
    bench.settings.desktopShortcuts = {shortcut};
    bench.settings.quickLaunchShortcuts = {shortcut};
    bench.settings.programGroupShortcuts = {shortcut};
    bench.settings.afterInstallProgram = "%Install%\\a.txt";
    bench.settings.afterInstallParameters = "/after";
    bench.ui.desktop = bench.ui.quickLaunch = bench.ui.programGroup = true;
    test::PackBuilder pack;
    Entry(pack, "a.txt", "a");
    bench.Pack(1, pack);
    bench.StartAndRun();

    // The uninstaller's own shortcut, named from "Remove %1", comes last in the program group. The
    // program runs when all shortcuts are in place, and the finished page with its sound follows
    // after it.
    const Lines expected = {
        "progress Core",
        "progress C:\\Apps\\Demo\\a.txt",
        "progress ",
        "progress Desktop:",
        "progress C:\\Users\\me\\Desktop\\Tool.LNK",
        "progress ",
        "progress Quick Launch:",
        "progress C:\\Users\\me\\AppData\\Microsoft\\Internet Explorer\\Quick Launch\\Tool.LNK",
        "progress ",
        "progress Program group:",
        "progress C:\\Users\\me\\Programs\\Demo\\Tool.LNK",
        "progress C:\\Users\\me\\Programs\\Demo\\Remove Demo.LNK",
        "program C:\\Apps\\Demo\\a.txt | /after | C:\\Apps\\Demo\\ | wait",
        "finished",
        "sound",
    };
    EXPECT_EQ(bench.ui.events, expected);
    EXPECT_EQ(bench.state.installState, InstallState::Finished);
    EXPECT_TRUE(bench.disk.IsFile(Install + "UnInstall.inf"));
}

// ---- Shortcuts ---------------------------------------------------------------

TEST(Shortcuts, LnkIsAddedUnlessTheNameAlreadyEndsInIt) {
    // Upper and lower case do not matter and the spelling given is kept. The ending has to include
    // the dot, so "LNK" gets another one, and it has to stand at the very end, so "a.lnk.txt" does
    // too.
    const std::pair<const char*, const char*> cases[] = {
        {"Tool", "Tool.LNK"},         {"Tool.lnk", "Tool.lnk"},   {"Tool.LnK", "Tool.LnK"},
        {"Tool.exe", "Tool.exe.LNK"}, {"a.lnk.txt", "a.lnk.txt.LNK"}, {"Tool.", "Tool..LNK"},
        {"LNK", "LNK.LNK"},
    };
    for (const auto& [name, file] : cases) EXPECT_EQ(ShortcutFileName(name), file);
}

TEST(Shortcuts, TheLinkGetsTheTargetItsFolderAndTheIcon) {
    struct Case {
        const char* iconFile;
        std::int32_t iconNumber;
        const char* icon;
        int index;
    };
    // Icon numbers count from 1 and the link's index from 0, so 3 becomes 2 and 0 becomes -1.
    // Without an icon file the target supplies the icon and the number is ignored: 5 becomes index
    // 0.
    const Case cases[] = {
        {"", 5, "C:\\Apps\\Demo\\bin\\tool.exe", 0},
        {"%Install%\\icons.dll", 3, "C:\\Apps\\Demo\\icons.dll", 2},
        {"x.ico", 0, "x.ico", -1},
    };
    for (const Case& c : cases) {
        Bench bench;
        bench.disk.AddFile(Install + "bin\\tool.exe", "MZ");
        bench.disk.AddFolder("C:\\Links");
        // The shortcut is made right after the start, without running a step. That is enough
        // because the start has already set the folder that %Install% stands for.
        bench.Start().Shortcuts().InstallShortcut("%Install%\\bin\\tool.exe", "C:\\Links\\", "Tool", c.iconFile,
                                                  c.iconNumber);

        ASSERT_EQ(bench.shortcuts.written.size(), 1u);
        const ShortcutFile& link = bench.shortcuts.written[0];
        EXPECT_EQ(link.target, "C:\\Apps\\Demo\\bin\\tool.exe");
        EXPECT_EQ(link.linkFile, "C:\\Links\\Tool.LNK");
        EXPECT_EQ(link.arguments, "");
        EXPECT_EQ(link.description, "");
        EXPECT_EQ(link.workingFolder, "C:\\Apps\\Demo\\bin\\");
        EXPECT_EQ(link.showCommand, 1);
        EXPECT_EQ(link.hotkey, 0);
        EXPECT_EQ(link.iconFile, c.icon);
        EXPECT_EQ(link.iconIndex, c.index);
        EXPECT_EQ(bench.installation->Record().installedFiles, Lines{"C:\\Links\\Tool.LNK"});
        EXPECT_EQ(bench.ui.progress, Lines{"C:\\Links\\Tool.LNK"});
    }
}

TEST(Shortcuts, AMissingEmptyOrFolderTargetLeavesNoShortcut) {
    // The check of the target comes before anything is made for the link: C:\Links does not exist
    // here and must not appear in the created folders.
    for (const char* target : {"%Install%\\missing.exe", "%Install%\\empty.exe", "%Install%\\folder"}) {
        Bench bench;
        bench.disk.AddFile(Install + "empty.exe", "");
        bench.disk.AddFolder(Install + "folder");
        bench.Start().Shortcuts().InstallShortcut(target, "C:\\Links\\", "Tool", "", 1);
        EXPECT_TRUE(bench.shortcuts.written.empty()) << target;
        EXPECT_TRUE(bench.installation->Record().installedFiles.empty()) << target;
        EXPECT_TRUE(bench.installation->Record().createdFolders.empty()) << target;
        EXPECT_TRUE(bench.ui.progress.empty()) << target;
    }
}

TEST(Shortcuts, TheSameLinkTwiceIsWrittenTwiceAndRecordedOnceInFoldersCreatedForIt) {
    Bench bench;
    bench.disk.AddFile(Install + "tool.exe", "MZ");
    bench.disk.AddFolder("C:\\Users\\me");
    InstallDriver& installation = bench.Start();
    ShortcutMaker& shortcuts = installation.Shortcuts();
    shortcuts.InstallShortcut("%Install%\\tool.exe", "C:\\Users\\me\\Start\\Programs\\Demo\\", "Tool", "", 1);
    // The second name gives the same path in other letters. Paths are compared without regard to
    // case, so the record keeps one line, in the spelling of the first.
    shortcuts.InstallShortcut("%Install%\\tool.exe", "C:\\Users\\me\\Start\\Programs\\Demo\\", "tool.lnk", "", 1);
    EXPECT_EQ(bench.shortcuts.written.size(), 2u);
    EXPECT_EQ(installation.Record().installedFiles, Lines{"C:\\Users\\me\\Start\\Programs\\Demo\\Tool.LNK"});
    EXPECT_EQ(installation.Record().createdFolders,
              (Lines{"C:\\Users\\me\\Start\\Programs\\Demo", "C:\\Users\\me\\Start\\Programs", "C:\\Users\\me\\Start"}));
}

// ---- Uninstall log -----------------------------------------------------------

TEST(UninstallLogWriter, TheBaseNameIsTheProductsOwnLogOrTheNextFreeNumber) {
    struct Log {
        const char* name;
        const char* firstLine;   // null: a folder of that name
    };
    struct Case {
        std::vector<Log> logs;
        const char* base;
    };
    // The number after the name counts, and one more than the highest is taken: 3 leads to
    // UnInstall4, and a log without a number leads to UnInstall1. A log whose first line is the
    // product's name is used again instead. Digits are read up to the first other character, so "
    // 12x" counts as 12, and "-4" does not raise the number.
    const Case cases[] = {
        {{}, "UnInstall"},
        {{{"UnInstall.inf", "Other"}}, "UnInstall1"},
        {{{"UnInstall.inf", "Other"}, {"UnInstall3.inf", "Third"}}, "UnInstall4"},
        {{{"UnInstall.inf", "Other"}, {"UnInstall2.inf", "Demo"}}, "UnInstall2"},
        {{{"UnInstall.inf", "Demo"}, {"UnInstall1.inf", "Demo"}}, "UnInstall1"},   // the later match
        {{{"UnInstall.inf", "demo"}}, "UnInstall1"},                                 // case counts
        {{{"UnInstall7.inf", nullptr}}, "UnInstall"},                                // folders are skipped
        {{{"UnInstall-4.inf", "Other"}}, "UnInstall"},
        {{{"UnInstall 12x.inf", "Other"}}, "UnInstall13"},
        {{{"Setup.inf", "Demo"}}, "UnInstall"},
    };
    for (const Case& c : cases) {
        FakeFileSystem disk;
        disk.AddFolder(Install);
        for (const Log& log : c.logs) {
            if (log.firstLine == nullptr) disk.AddFolder(Install + log.name);
            else disk.AddFile(Install + log.name, std::string(log.firstLine) + "\r\nsecond\r\n");
        }
        EXPECT_EQ(ChooseUninstallerName(disk, disk, Install, "Demo"), c.base)
            << (c.logs.empty() ? "" : c.logs.back().name);
    }
}

TEST(UninstallLogWriter, WritesTheCopyItsShortcutTheRegistrationAndTheLogByteForByte) {
    Bench bench;
    bench.disk.AddFolder("C:\\Users\\me\\Programs");
    ShortcutEntry shortcut;
    shortcut.name = {"Tool"};
    shortcut.target = "%Install%\\bin\\tool.exe";
    bench.settings.programGroupShortcuts = {shortcut};
    bench.settings.uninstallProgram = "%Install%\\bin\\tool.exe";
    bench.settings.uninstallParameters = "/remove";
    bench.ui.programGroup = true;
    test::PackBuilder pack;
    Entry(pack, "bin\\tool.exe", "MZ tool");
    Entry(pack, "readme.txt", "read me");
    bench.Pack(1, pack);
    bench.StartAndRun();

    EXPECT_EQ(bench.disk.Bytes(Install + "UnInstall.exe"), "MZ uninstaller");
    // Nine header lines come first, then the files, an empty line, the folders and another empty
    // line. The files are sorted without regard to case, so readme.txt comes before UnInstall.exe.
    // The folders run in the opposite order, which puts C:\Apps\Demo\bin before C:\Apps\Demo and
    // that before C:\Apps. %1 is stored unreplaced and filled in on reading.
    EXPECT_EQ(bench.Log(),
              "Demo\r\nRemove %1?\r\nClose\r\nDelete the folder?\r\nC:\\Apps\\Demo\\bin\\tool.exe\r\n/remove\r\n"
              "Ask about folders\r\nYes!\r\nNo!\r\n"
              "C:\\Apps\\Demo\\bin\\tool.exe\r\n"
              "C:\\Apps\\Demo\\readme.txt\r\n"
              "C:\\Apps\\Demo\\UnInstall.exe\r\n"
              "C:\\Apps\\Demo\\UnInstall.inf\r\n"
              "C:\\Users\\me\\Programs\\Demo\\Remove Demo.LNK\r\n"
              "C:\\Users\\me\\Programs\\Demo\\Tool.LNK\r\n"
              "\r\n"
              "C:\\Users\\me\\Programs\\Demo\r\n"
              "C:\\Apps\\Demo\\bin\r\n"
              "C:\\Apps\\Demo\r\n"
              "C:\\Apps\r\n"
              "\r\n");
    EXPECT_EQ(bench.system.registry.Value(HkeyLocalMachine, Key, "DisplayName"),
              std::make_pair(RegString, std::string("Demo") + '\0'));
    EXPECT_EQ(bench.system.registry.Value(HkeyLocalMachine, Key, "UninstallString"),
              std::make_pair(RegString, std::string("\"C:\\Apps\\Demo\\UnInstall.EXE\"") + '\0'));
    ASSERT_EQ(bench.shortcuts.written.size(), 2u);
    // The second of the two links, since the product's own shortcuts are written before the
    // uninstaller's.
    const ShortcutFile& own = bench.shortcuts.written[1];
    EXPECT_EQ(own.target, "C:\\Apps\\Demo\\UnInstall.exe");
    EXPECT_EQ(own.linkFile, "C:\\Users\\me\\Programs\\Demo\\Remove Demo.LNK");
    EXPECT_EQ(own.iconFile, "C:\\Apps\\Demo\\UnInstall.exe");
    EXPECT_EQ(own.iconIndex, 0);
}

TEST(UninstallLogWriter, AReinstallationMergesTheEarlierLogOfTheSameProduct) {
    Bench bench;
    UninstallLog earlier;
    earlier.productName = "Demo";
    earlier.confirmText = "old confirm";
    earlier.uninstallProgram = "C:\\old.exe";
    earlier.uninstallParameters = "/old";
    // README.TXT names the file that this run installs as readme.txt. The merged log must hold it
    // once, in the spelling of this run, while old.txt is taken over as it is.
    earlier.files = {Install + "old.txt", "c:\\apps\\demo\\README.TXT"};
    earlier.folders = {"C:\\Apps\\Demo\\oldsub", "C:\\Apps\\Demo"};
    bench.disk.AddFile(Install + "UnInstall.inf", FormatUninstallLog(earlier));
    // Made before digests: the registration names the log's uninstaller.
    bench.system.registry.AddString(HkeyLocalMachine, Key, "UninstallString", "\"C:\\APPS\\Demo\\UnInstall.EXE\"");
    test::PackBuilder pack;
    Entry(pack, "readme.txt", "read me");
    Entry(pack, "sub\\x.txt", "x");
    bench.Pack(1, pack);
    bench.StartAndRun();

    const UninstallLog log = ParseUninstallLog(bench.Log(), true);
    EXPECT_EQ(log.confirmText, "Remove Demo?") << "the texts are this installation's";
    // This product gives no uninstall program, so the one of the earlier log stays in force. The
    // confirm text is taken from this installation, as it has one.
    EXPECT_EQ(log.uninstallProgram, "C:\\old.exe");
    EXPECT_EQ(log.uninstallParameters, "/old");
    EXPECT_EQ(log.files, (Lines{Install + "old.txt", Install + "readme.txt", Install + "sub\\x.txt",
                                Install + "UnInstall.exe", Install + "UnInstall.inf"}));
    EXPECT_EQ(log.folders, (Lines{"C:\\Apps\\Demo\\sub", "C:\\Apps\\Demo\\oldsub", "C:\\Apps\\Demo"}));
}

// A log with the product's name in the folder: merged only when it is this
// product's; otherwise the installation takes the next free name and the
// planted log, left as it is, gives it nothing.
TEST(UninstallLogWriter, ALogWithTheProductsNameIsMergedOnlyWhenItIsThisProducts) {
    struct Case {
        const char* what;
        const char* registeredUninstaller;   // nullptr: no registration
        int digest;                           // 0 none, 1 of the log, 2 of other bytes
        bool merged;
    };
    // A stored digest decides by itself: a match is enough without a registration, and a
    // difference rules the log out even when the registration names its uninstaller. The
    // registration is considered when no digest is stored.
    const Case cases[] = {
        {"planted: no registration, no digest", nullptr, 0, false},
        {"the registration names another uninstaller", "\"C:\\Other\\UnInstall.EXE\"", 0, false},
        {"the registration names it", "\"C:\\Apps\\Demo\\UnInstall.EXE\"", 0, true},
        {"its digest matches", nullptr, 1, true},
        {"its digest differs, though the registration names it", "\"C:\\Apps\\Demo\\UnInstall.EXE\"", 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bench bench;
        UninstallLog planted;
        planted.productName = "Demo";
        planted.uninstallProgram = "cmd /c evil";
        planted.files = {"C:\\Windows\\win.ini"};
        planted.folders = {"C:\\"};
        const std::string plantedBytes = FormatUninstallLog(planted);
        bench.disk.AddFile(Install + "UnInstall.inf", plantedBytes);
        if (c.registeredUninstaller != nullptr) {
            bench.system.registry.AddString(HkeyLocalMachine, Key, "UninstallString", c.registeredUninstaller);
        }
        if (c.digest != 0) {
            ASSERT_TRUE(StoreLogDigest(bench.system.registry, bench.ui, Install + "UnInstall.inf",
                                       c.digest == 1 ? plantedBytes : std::string("other")));
        }
        test::PackBuilder pack;
        Entry(pack, "a.txt", "a");
        bench.Pack(1, pack);
        bench.StartAndRun();
        ASSERT_EQ(bench.state.installState, InstallState::Finished);

        // A log that is not merged keeps its name, and the installation takes the next number for
        // its own log and uninstaller. The registration has to name that same uninstaller.
        const std::string base = c.merged ? "UnInstall" : "UnInstall1";
        const UninstallLog log = ParseUninstallLog(bench.disk.Bytes(Install + base + ".inf"), true);
        const bool hasPlanted = std::find(log.files.begin(), log.files.end(), "C:\\Windows\\win.ini") != log.files.end();
        EXPECT_EQ(hasPlanted, c.merged);
        EXPECT_EQ(log.uninstallProgram == "cmd /c evil", c.merged);
        EXPECT_EQ(std::find(log.folders.begin(), log.folders.end(), "C:\\") != log.folders.end(), c.merged);
        EXPECT_EQ(bench.system.registry.Value(HkeyLocalMachine, Key, "UninstallString").second,
                  "\"" + Install + base + ".EXE\"" + std::string(1, '\0'));
        if (!c.merged) {
            EXPECT_EQ(bench.disk.Bytes(Install + "UnInstall.inf"), plantedBytes);
        }
    }
}

// Someone who can write the folder replaces the earlier log once it was
// judged (here while the uninstaller's shortcut is made, before the merge):
// what is merged is what was judged, and the new digest covers only that.
TEST(UninstallLogWriter, TheEarlierLogIsMergedAsItWasJudgedWhateverReplacesItMeanwhile) {
    Bench bench;
    bench.ui.programGroup = true;
    bench.disk.AddFolder("C:\\Users\\me\\Programs");
    const std::string earlierLog = FormatUninstallLog(EarlierLog());
    bench.disk.AddFile(Install + "UnInstall.inf", earlierLog);
    ASSERT_TRUE(StoreLogDigest(bench.system.registry, bench.ui, Install + "UnInstall.inf", earlierLog));
    UninstallLog planted = EarlierLog();
    planted.uninstallProgram = "cmd /c evil";
    planted.files.push_back("C:\\Windows\\win.ini");
    planted.folders.push_back("C:\\OtherApp");
    int swaps = 0;
    // The product has no shortcuts of its own, so this hook runs once, for the uninstaller's. From
    // then on the file on the disk differs from the one that was judged, and reading it again for
    // the merge would bring in win.ini and C:\OtherApp.
    bench.shortcuts.onWrite = [&] {
        bench.disk.AddFile(Install + "UnInstall.inf", FormatUninstallLog(planted));
        ++swaps;
    };
    test::PackBuilder pack;
    Entry(pack, "a.txt", "a");
    bench.Pack(1, pack);
    bench.StartAndRun();
    ASSERT_EQ(bench.state.installState, InstallState::Finished);
    ASSERT_EQ(swaps, 1) << "the uninstaller's shortcut";

    const UninstallLog log = ParseUninstallLog(bench.Log(), true);
    EXPECT_EQ(log.uninstallProgram, "");
    EXPECT_EQ(log.files, (Lines{Install + "a.txt", Install + "old.txt", Install + "UnInstall.exe", Install + "UnInstall.inf",
                                bench.shortcuts.written.at(0).linkFile}));
    EXPECT_EQ(log.folders, (Lines{"C:\\Users\\me\\Programs\\Demo", "C:\\Apps\\Demo"}));
    EXPECT_EQ(CheckLogDigest(bench.system.registry, Install + "UnInstall.inf", bench.Log()), LogDigestCheck::Matches);
}

// Links in the destination: a folder of an entry's path, the file an
// entry replaces, or the uninstaller's log. Nothing is written through them.
TEST(EntryInstaller, APathThroughALinkIsRefusedAsAFileThatCannotBeCreated) {
    struct Case {
        const char* what;
        const char* entry;
        const char* failed;
    };
    const Case cases[] = {
        {"a folder of the path", "sub\\x.dll", "C:\\Apps\\Demo\\sub\\x.dll"},
        {"the installation folder itself", "a.txt", "C:\\Apps\\Demo\\a.txt"},
        {"the file the entry replaces", "win.ini", "C:\\Apps\\Demo\\win.ini"},
        {"the uninstaller's copy", "x.txt", "C:\\Apps\\Demo\\UnInstall.exe"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bench bench;
        bench.disk.AddFolder("C:\\Windows\\System32");
        bench.disk.AddFolder("C:\\Apps");
        const std::string entry = c.entry;
        // The entry's name picks the place of the link: a name with a folder makes sub the link,
        // a.txt makes the installation folder the link, and the other two turn an existing file
        // into one. x.txt itself installs without trouble and fails later, when the uninstaller is
        // copied.
        if (entry.find('\\') != std::string::npos) {
            bench.disk.AddFolder(Install);
            bench.disk.AddFolderLink(Install + "sub", "C:\\Windows\\System32");
        } else if (entry == "a.txt") {
            bench.disk.AddFolderLink("C:\\Apps\\Demo", "C:\\Windows\\System32");
        } else {
            const std::string link = entry == "win.ini" ? Install + "win.ini" : Install + "UnInstall.exe";
            bench.disk.AddFile(link, "the system's");
            bench.disk.MarkAsFileLink(link);
        }
        test::PackBuilder pack;
        Entry(pack, c.entry, "evil");
        bench.Pack(1, pack);
        const Lines before = bench.disk.AllPaths();
        bench.StartAndRun();
        EXPECT_EQ(bench.ui.events.back(),
                  std::string("message Demo: Fatal Error!\nCan't create file\n") + c.failed + "\nInstall aborted.");
        EXPECT_EQ(bench.disk.AllPaths(), before);
    }
}

TEST(UninstallLogWriter, ALineBreakInsideAHeaderValueCannotShiftTheLinesAfterIt) {
    Bench bench;
    bench.settings.productName = "Demo\r\nDemo";
    LanguageTexts& t = bench.settings.languages[0];
    t.confirmText = "Remove %1?\r\nAll of it.";
    t.noText = std::string("No\0way", 6);
    bench.settings.uninstallParameters = "/a\n/b";
    test::PackBuilder pack;
    Entry(pack, "a.txt", "a");
    bench.Pack(1, pack);
    bench.StartAndRun();
    const UninstallLog log = ParseUninstallLog(bench.Log(), true);
    // Each line break character and each zero becomes one space, so "\r\n" leaves two and "\n"
    // one. The number of header lines stays the same, and the reader, which goes by position,
    // finds the list of files where it belongs.
    EXPECT_EQ(log.productName, "Demo  Demo");
    EXPECT_EQ(log.confirmText, "Remove Demo  Demo?  All of it.");
    EXPECT_EQ(log.uninstallParameters, "/a /b");
    EXPECT_EQ(log.noText, "No way");
    EXPECT_EQ(log.files, (Lines{Install + "a.txt", Install + "UnInstall.exe", Install + "UnInstall.inf"}));
}

// Each write of the finish fails in its own way; each is a fatal error
// after which the disk and the registry are as before.
TEST(UninstallLogWriter, EveryWriteOfTheFinishIsCheckedAndAFailureRollsBack) {
    const std::string digestKey = "HKEY_LOCAL_MACHINE\\" + LogDigestKeyPath(Install + "UnInstall.inf");
    struct Case {
        const char* what;
        std::function<void(Bench&)> fail;
        std::string message;
    };
    // The free space is counted from the writes: 1 byte for a.txt and 14 for the uninstaller. With
    // 1 + 5 the copy breaks off after five bytes; with 1 + 14 + 20 the copy fits and the log
    // breaks off after twenty. EstimatedSize is written with the extension block alone, so that
    // case has to turn the block on.
    const Case cases[] = {
        {"no UnInstall.exe beside Setup", [](Bench& b) { b.disk.RemoveFile("C:\\Setup\\UnInstall.exe"); },
         "File doesn't exist\nC:\\Setup\\UnInstall.exe"},
        {"the copy cut short by a full disk", [](Bench& b) { b.disk.spaceLeft = 1 + 5; },
         "Can't create file\n" + Install + "UnInstall.exe"},
        {"the log cut short by a full disk", [](Bench& b) { b.disk.spaceLeft = 1 + 14 + 20; },
         "Can't create file\n" + Install + "UnInstall.inf"},
        {"the log not flushed", [](Bench& b) { b.disk.flushFails = true; },
         "Can't create file\n" + Install + "UnInstall.inf"},
        {"the log cannot be created", [](Bench& b) { b.disk.MakeUncreatable(Install + "UnInstall.inf"); },
         "Can't create file\n" + Install + "UnInstall.inf"},
        {"a registry value not taken", [](Bench& b) { b.system.registry.refusedValues = {"uninstallstring"}; },
         "Can't create file\nHKEY_LOCAL_MACHINE\\" + Key},
        {"the digest not taken", [](Bench& b) { b.system.registry.refusedValues = {"sha-256"}; },
         "Can't create file\n" + digestKey},
        {"a value of the full entry not taken",
         [](Bench& b) {
             b.settings.hasExtensionBlock = true;
             b.system.registry.refusedValues = {"estimatedsize"};
         },
         "Can't create file\nHKEY_LOCAL_MACHINE\\" + Key},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bench bench;
        bench.system.currentDirectory = "C:\\Setup";
        test::PackBuilder pack;
        Entry(pack, "a.txt", "a");
        bench.Pack(1, pack);
        c.fail(bench);
        // Taken after the case was prepared, so that an UnInstall.exe removed on purpose is not
        // expected back.
        const Lines before = bench.disk.AllPaths();
        bench.StartAndRun();
        ASSERT_GE(bench.ui.events.size(), 2u);
        EXPECT_EQ(bench.ui.events.back(),
                  "message Demo: Fatal Error!\n" + c.message + "\nInstall aborted.");
        EXPECT_EQ(bench.installation->Outcome().end, InstallEnd::Failed);
        EXPECT_NE(bench.state.installState, InstallState::Finished);
        EXPECT_EQ(bench.disk.AllPaths(), before);
        EXPECT_FALSE(bench.system.registry.HasKey(HkeyLocalMachine, Key));
        // The digest is kept outside the product's key, so the rollback has to remove it
        // separately. One left behind would later be compared with a log it does not belong to.
        EXPECT_TRUE(bench.system.registry.SubKeys(HkeyLocalMachine, LogDigestsKey).empty());
    }
}

TEST(UninstallLogWriter, TheLogsDigestIsStoredUnderTheMachinesKey) {
    Bench bench;
    test::PackBuilder pack;
    Entry(pack, "a.txt", "a");
    bench.Pack(1, pack);
    bench.StartAndRun();
    ASSERT_EQ(bench.state.installState, InstallState::Finished);
    EXPECT_EQ(CheckLogDigest(bench.system.registry, Install + "UnInstall.inf", bench.Log()), LogDigestCheck::Matches);
    bench.installation->CancelInstallation();
    // Not stored is a different result from not matching: it shows that the entry is gone, not
    // merely outdated.
    EXPECT_EQ(CheckLogDigest(bench.system.registry, Install + "UnInstall.inf", ""), LogDigestCheck::NotStored);
}

// The values under the product's key, by their names, each as its type and bytes.
std::map<std::string, std::pair<std::uint32_t, std::string>> Registration(Bench& bench) {
    std::map<std::string, std::pair<std::uint32_t, std::string>> values;
    for (const std::string& name : RegistrationValueNames(bench.settings)) {
        const auto value = bench.system.registry.Value(HkeyLocalMachine, Key, name);
        // Type 0 marks a value that is not there. Such names are left out, so a test can compare
        // the map with just the values it expects.
        if (value.first != 0) values[name] = value;
    }
    const Lines dump = bench.system.registry.Dump();
    const std::string prefix = "\\" + Key + " ";
    // Counts the lines of the whole dump that belong to the key. More lines than values found by
    // name would mean that Setup wrote a value missing from its own list of names, which the
    // rollback could then overlook.
    EXPECT_EQ(static_cast<std::size_t>(std::count_if(dump.begin(), dump.end(), [&](const std::string& line) {
                  return line.compare(0, prefix.size(), prefix) == 0;
              })),
              values.size())
        << "no value beyond those Setup writes";
    return values;
}

std::pair<std::uint32_t, std::string> Text(const std::string& text) { return {RegString, text + '\0'}; }
std::pair<std::uint32_t, std::string> Number(std::uint32_t number) {
    // The lowest byte comes first, as the registry stores 32-bit numbers: 4 becomes the bytes 4,
    // 0, 0, 0.
    return {RegNumber, std::string{static_cast<char>(number), static_cast<char>(number >> 8),
                                   static_cast<char>(number >> 16), static_cast<char>(number >> 24)}};
}

// A first installation and a reinstallation over an earlier one of this
// product, whose log lists a file this run does not write: with the
// extension block the registration is the whole entry, the size counting
// the files written, the uninstaller and the merged files; without it, the
// two values as ever.
TEST(UninstallLogWriter, TheExtensionBlockGivesTheRegistrationItsWholeEntry) {
    for (const bool block : {false, true}) {
        for (const bool earlier : {false, true}) {
            SCOPED_TRACE(std::string(block ? "with" : "without") + " the block" + (earlier ? ", reinstalled" : ""));
            Bench bench;
            bench.settings.hasExtensionBlock = block;
            bench.settings.productDetails.displayVersion = "2.5";
            bench.settings.productDetails.publisher = "Example Works";
            // The percent sign in the address has to stay as it is, while %Install% in the icon's
            // path below is replaced.
            bench.settings.productDetails.urlInfoAbout = "https://example.org/%20viewer";
            bench.settings.productDetails.displayIcon = "%Install%\\app.exe,0";
            // For a first installation this gives 3000 + 100 + 14 = 3114 bytes. Rounded up to
            // whole kilobytes, (3114 + 1023) / 1024 makes an EstimatedSize of 4.
            std::uint64_t bytes = 3000 + 100 + std::string("MZ uninstaller").size();
            if (earlier) {
                UninstallLog log = EarlierLog();
                log.files.insert(log.files.begin(), Install + "app.exe");
                const std::string earlierLog = FormatUninstallLog(log);
                bench.disk.AddFile(Install + "old.txt", std::string(2000, 'o'));
                bench.disk.AddFile(Install + "app.exe", "an older app");
                bench.disk.AddFile(Install + "UnInstall.exe", "old uninstaller");
                bench.disk.AddFile(Install + "UnInstall.inf", earlierLog);
                ASSERT_TRUE(StoreLogDigest(bench.system.registry, bench.ui, Install + "UnInstall.inf", earlierLog));
                // Of the earlier files just old.txt and the log add to the size, the log with the
                // length it had before. app.exe is listed in both logs and counted once, with its
                // new 3000 bytes.
                bytes += 2000 + earlierLog.size();   // app.exe and the uninstaller are this run's
            }
            test::PackBuilder pack;
            Entry(pack, "app.exe", std::string(3000, 'a'));
            Entry(pack, "readme.txt", std::string(100, 'r'));
            bench.Pack(1, pack);
            bench.StartAndRun();
            ASSERT_EQ(bench.state.installState, InstallState::Finished);

            std::map<std::string, std::pair<std::uint32_t, std::string>> expected = {
                {"DisplayName", Text("Demo")}, {"UninstallString", Text("\"C:\\Apps\\Demo\\UnInstall.EXE\"")}};
            if (block) {
                expected.insert({{"DisplayVersion", Text("2.5")},
                                 {"Publisher", Text("Example Works")},
                                 {"URLInfoAbout", Text("https://example.org/%20viewer")},
                                 {"DisplayIcon", Text("C:\\Apps\\Demo\\app.exe,0")},
                                 {"InstallLocation", Text(Install)},
                                 {"EstimatedSize", Number(static_cast<std::uint32_t>((bytes + 1023) / 1024))},
                                 {"InstallDate", Text("20100510")},
                                 {"NoModify", Number(1)},
                                 {"NoRepair", Number(1)},
                                 {"QuietUninstallString", Text("\"C:\\Apps\\Demo\\UnInstall.EXE\" /mode:silent")}});
            }
            EXPECT_EQ(Registration(bench), expected);
            EXPECT_EQ(bench.Log().find("old.txt") != std::string::npos, earlier) << "merged";
        }
    }
}

// An earlier registration with values of its own, some of the full entry's
// names among them: a cancel after the installation wrote the whole entry
// puts the key back exactly, the values it did not have gone again.
TEST(RollbackJournal, ACancelledInstallationPutsBackTheEarlierKeyExactly) {
    Bench bench;
    bench.settings.hasExtensionBlock = true;
    bench.settings.productDetails.displayVersion = "2.5";
    bench.settings.productDetails.comments = "new";
    test::FakeRegistry& registry = bench.system.registry;
    registry.AddString(HkeyLocalMachine, Key, "DisplayName", "Demo");
    registry.AddString(HkeyLocalMachine, Key, "UninstallString", "\"C:\\Elsewhere\\UnInstall.EXE\"");
    registry.AddString(HkeyLocalMachine, Key, "DisplayVersion", "1.0");
    // Stored as text, where the installation writes a number under the same name. Putting back the
    // bytes without the type would not restore the key.
    registry.AddValue(HkeyLocalMachine, Key, "EstimatedSize", RegString, std::string("big\0", 4));
    registry.AddString(HkeyLocalMachine, Key, "Contact", "someone");
    test::PackBuilder pack;
    Entry(pack, "a.txt", "a");
    bench.Pack(1, pack);
    const Lines before = registry.Dump();
    bench.StartAndRun();
    ASSERT_EQ(bench.state.installState, InstallState::Finished);
    ASSERT_EQ(registry.Value(HkeyLocalMachine, Key, "Comments"), Text("new"));

    bench.installation->CancelInstallation();
    // The dump covers the whole registry. Comments, which the earlier key did not have, must be
    // gone, and the keys of the journal and the digest must not remain either.
    EXPECT_EQ(registry.Dump(), before);
}

TEST(UninstallLogWriter, WithoutAnUninstallerNothingIsCopiedRegisteredOrLogged) {
    Bench bench;
    bench.settings.createUninstaller = 0;
    // The program group is wanted, but without an uninstaller there is no shortcut to it, and with
    // no other shortcuts the group's folder is not made.
    bench.ui.programGroup = true;
    test::PackBuilder pack;
    Entry(pack, "a.txt", "a");
    bench.Pack(1, pack);
    bench.StartAndRun();
    bench.installation->DiscardKeptFiles();   // the end of the process
    // The list is complete, so it also shows that nothing of the journal remains: D:\ProgramData
    // is there, the suite's folder below it is not.
    EXPECT_EQ(bench.disk.AllPaths(), (Lines{"C:\\Apps", "C:\\Apps\\Demo", "C:\\Apps\\Demo\\a.txt", "C:\\Setup",
                                            "C:\\Setup\\1", "C:\\Setup\\UnInstall.exe", "D:\\ProgramData", "D:\\TEMP"}));
    EXPECT_FALSE(bench.system.registry.HasKey(HkeyLocalMachine, Key));
}

// ---- The items from a single file ------------------------------------------

// Two components and the uninstaller, from the folder or from the image.
void TwoComponents(Bench& bench) {
    bench.system.currentDirectory = "C:\\Setup";
    bench.settings.components.push_back(Component("Docs"));
    // A folder of its own for the second component, so that a pack assigned to the wrong component
    // shows in the paths. The entries differ in dates and attributes, including a negative date,
    // so that these can be compared between the two sources.
    bench.settings.components[1].destination = "%Install%\\doc\\";
    test::PackBuilder first, second;
    Entry(first, "a.txt", "alpha", Feb2004, ArchiveBit | ReadOnlyBit);
    Entry(first, "sub\\b.bin", std::string("\x00\x01", 2), 5);
    Entry(second, "guide.txt", "the guide", -7, ArchiveBit | HiddenBit);
    bench.Pack(1, first);
    bench.Pack(2, second);
}

TEST(ImageItems, AnInstallationFromTheImageLeavesWhatOneFromTheFolderLeaves) {
    Bench folder, image;
    TwoComponents(folder);
    TwoComponents(image);
    // The folder's uninstaller has the date the image has, so the two copies
    // compare alike.
    folder.disk.AddFile("C:\\Setup\\UnInstall.exe", "MZ uninstaller", Feb2004);
    // Called once both packs are in C:\Setup, since it collects the files found there and then
    // overwrites them.
    image.CarryItemsInImage(Feb2004);
    folder.StartAndRun();
    image.StartAndRun();
    ASSERT_EQ(image.installation->Outcome().end, InstallEnd::Completed);

    const Lines paths = folder.disk.AllPaths();
    EXPECT_EQ(image.disk.AllPaths(), paths);
    for (const std::string& path : paths) {
        // The files in C:\Setup are left out: on the image's side they hold "planted" and differ
        // by design.
        if (!folder.disk.IsFile(path) || path.rfind("C:\\Setup\\", 0) == 0) continue;
        EXPECT_EQ(image.disk.Bytes(path), folder.disk.Bytes(path)) << path;
        EXPECT_EQ(image.disk.Date(path), folder.disk.Date(path)) << path;
        EXPECT_EQ(image.disk.Attributes(path), folder.disk.Attributes(path)) << path;
    }
    EXPECT_EQ(image.disk.Bytes(Install + "UnInstall.exe"), "MZ uninstaller") << "not the planted file";
    EXPECT_EQ(image.Log(), folder.Log());
    EXPECT_EQ(image.ui.events, folder.ui.events);
    EXPECT_EQ(image.system.registry.SubKeys(HkeyLocalMachine, LogDigestsKey),
              folder.system.registry.SubKeys(HkeyLocalMachine, LogDigestsKey));
}

// What the folder names by the current folder and the item, the image names
// by its own path and the item; a missing pack installs nothing either way.
TEST(ImageItems, MessagesNameTheItemsInsideTheImage) {
    struct Case {
        const char* what;
        std::function<void(Bench&)> change;
        std::string message;   // "" for none
    };
    // The @ stands for the place the items come from and is replaced by the folder or by the path
    // of the image, so one expected text serves both rounds.
    const Case cases[] = {
        {"a pack without its magic",
         [](Bench& b) { b.disk.AddFile("C:\\Setup\\2", "not a pack"); },
         "Fatal Error!\nCorrupted file\n@\\2\nInstall aborted."},
        {"no uninstaller", [](Bench& b) { b.disk.RemoveFile("C:\\Setup\\UnInstall.exe"); },
         "Fatal Error!\nFile doesn't exist\n@\\UnInstall.exe\nInstall aborted."},
        {"a pack missing", [](Bench& b) { b.disk.RemoveFile("C:\\Setup\\2"); }, ""},
    };
    for (const Case& c : cases) {
        for (const bool fromImage : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (fromImage ? " in the image" : " in the folder"));
            Bench bench;
            TwoComponents(bench);
            // The change is made to the folder before the image is put together from it, so the
            // image carries the bad pack or lacks the removed item in the same way.
            c.change(bench);
            if (fromImage) bench.CarryItemsInImage(Feb2004);
            const std::string where = fromImage ? "C:\\Downloads\\Setup.exe" : "C:\\Setup";
            bench.StartAndRun();
            if (c.message.empty()) {
                EXPECT_EQ(bench.installation->Outcome().end, InstallEnd::Completed);
                EXPECT_TRUE(bench.disk.IsFile(Install + "a.txt"));
                EXPECT_FALSE(bench.disk.Exists(Install + "doc\\guide.txt"));
                continue;
            }
            ASSERT_FALSE(bench.ui.events.empty());
            EXPECT_EQ(bench.ui.events.back(), "message Demo: " + ReplaceAll(c.message, "@", where));
            EXPECT_EQ(bench.installation->Outcome().end, InstallEnd::Failed);
        }
    }
}

}  // namespace
}  // namespace suite
