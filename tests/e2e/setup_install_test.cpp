// The real Setup.exe installing real products under Wine, driven through its
// wizard by control identifiers: files with their dates and attributes,
// shortcuts, the uninstaller copy, its log and registration; the overwrite
// question; and the rollback after a cancellation, a damaged pack or an entry
// name that would leave its folder.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <vector>

#include "common/install_journal.h"
#include "common/log_digest.h"
#include "common/registry.h"
#include "common/sha256.h"
#include "common/text.h"
#include "common/uninstall_log.h"
#include "common/win32/folder_security.h"
#include "common/win32/unique_handle.h"
#include "common/win32/win32_file_port.h"
#include "common/win32/win32_file_system.h"
#include "common/win32/win32_registry.h"
#include "common/win32/win32_system.h"
#include "container/crc32.h"
#include "container/pack_format.h"
#include "setup/win32/overwrite_window.h"
#include "setup/wizard_pages.h"
#include "uninstall/window_ids.h"
#include "tests/support/machine_state.h"
#include "tests/support/test_files.h"
#include "tests/support/user_driver.h"
#include "tests/unit/jc_stream_builder.h"
#include "tools/pack_writer.h"
#include "tools/settings_writer.h"

namespace suite {
namespace {

using namespace driver;
using namespace wizard_id;
using Lines = std::vector<std::string>;

// Both dates count seconds since 1970 in UTC. 1076144703 is 12455 whole days and 32703 seconds,
// which gives the 09:05:03. FileSpec takes this date when a test names none.
constexpr std::int32_t Feb2004 = 1076144703;   // 09:05:03 - 07.02.2004
// 14:00:00 on 10.05.2010. The cancel test expects exactly this text in the overwrite question, so
// a change here has to be made there too.
constexpr std::int32_t May2010 = 1273500000;
// The limit for waits that span a whole installation or rollback, in milliseconds. A wait ends as
// soon as its condition holds, so a high limit costs time only in a failing test.
constexpr DWORD InstallTimeoutMs = 60000;

// ---- The system around the installer ---------------------------------------

std::string UninstallKey(const std::string& product) { return std::string(UninstallKeyPrefix) + product; }

// The values under a product's uninstall key.
std::map<std::string, std::string> Registration(const std::string& product) { return KeyValues(UninstallKey(product)); }

// Plays an earlier installation by writing the two values that Setup registers. A failing ASSERT
// in a helper like this one leaves the helper, not the test that called it, which then goes on
// with its next line.
void Register(const std::string& product, const std::string& uninstallString) {
    HKEY created = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, UninstallKey(product).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &created, nullptr),
              ERROR_SUCCESS);
    UniqueHkey key(created);
    // The size counts the terminating zero, as REG_SZ data should. Registration shows that byte,
    // so values written here and by Setup compare in the same form.
    RegSetValueExA(key.get(), DisplayNameValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(product.c_str()),
                   static_cast<DWORD>(product.size() + 1));
    RegSetValueExA(key.get(), UninstallStringValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(uninstallString.c_str()),
                   static_cast<DWORD>(uninstallString.size() + 1));
}

// The product's registration, and a journal an earlier test may have left
// with its folder.
void Unregister(const std::string& product) {
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, UninstallKey(product).c_str());
    Win32RegistryPort registry;
    const std::string journal =
        RegistryReadValue(registry, HkeyLocalMachine, InstallJournalKeyPath(product), JournalPathValue, "");
    Win32SystemPort system;
    const std::string journals = InstallJournalsFolder(system);
    if (!journals.empty() && journal.size() > journals.size() && StartsWithIgnoringCase(journal, journals)) {
        DeleteTree(journal.substr(0, journal.rfind('\\') + 1));
    }
    RegistryDeleteKeyTree(registry, HkeyLocalMachine, InstallJournalKeyPath(product), "");
}

// Letters compared as lower case, every other byte by its value.
bool LessIgnoringCase(const std::string& a, const std::string& b) {
    // The parameter is unsigned so that bytes from 0x80 up sort after the letters. Passed on as a
    // signed char they would be negative and come first. The choice of lower case matters too: the
    // underscore (95) lies between the upper case letters and the lower case ones, and here sorts
    // before every letter.
    auto lower = [](unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; };
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [&](char x, char y) { return lower(x) < lower(y); });
}

// ---- Products ----------------------------------------------------------------

struct FileSpec {
    std::string name;
    std::string content;
    std::int32_t date = Feb2004;
    std::uint32_t attributes = FILE_ATTRIBUTE_ARCHIVE;
    bool storeOnly = false;
    // For a hand-made pack: a JC block to carry instead of the stored content.
    std::vector<unsigned char> jcBlock = {};
    // For a hand-made pack: the size field to write, when not the content's size.
    std::int64_t sizeField = -1;
};

// Every text begins with the language's tag. An expected text such as "DE Program" or "EN stop?"
// thus proves which language Setup took as well as which text it showed. No two texts of one
// language are alike, so a mix-up of fields shows too.
LanguageTexts Texts(const std::string& tag) {
    LanguageTexts t;
    t.languageName = tag;
    t.introText = tag + " intro";
    t.finishText = tag + " finish";
    t.directoryLabel = tag + " directory";
    t.progressLabel = tag + " progress";
    t.overwriteText = tag + " overwrite?";
    t.existingFileLabel = tag + " existing:";
    t.newFileLabel = tag + " new:";
    t.overwriteYesText = tag + " yes";
    t.overwriteYesAllText = tag + " yes to all";
    t.overwriteNoText = tag + " no";
    t.overwriteNoAllText = tag + " no to all";
    t.backText = tag + " back";
    t.nextText = tag + " next";
    t.installText = tag + " install";
    t.finishButtonText = tag + " done";
    t.cancelText = tag + " cancel";
    t.cancelQuestion = tag + " stop?";
    // The placeholder stands here twice. The uninstall log is expected to carry it unreplaced,
    // both times.
    t.confirmText = tag + " remove %1 and %1?";
    t.closeText = tag + " close";
    // Here the placeholder is replaced when Setup makes the shortcut: "DE remove %1" becomes "DE
    // remove Install Two.LNK" in the program group.
    t.uninstallShortcutName = tag + " remove %1";
    t.folderQuestion = tag + " delete folder?";
    t.programGroupOption = tag + " program group";
    t.desktopOption = tag + " desktop";
    t.quickLaunchOption = tag + " quick launch";
    t.spaceRequiredText = tag + " required";
    t.spaceAvailableText = tag + " available";
    t.askFoldersText = tag + " ask folders";
    t.yesText = tag + " Y";
    t.noText = tag + " N";
    return t;
}

// Settings for a product with an uninstaller and no components yet. The languages are filled in
// here because Component and Shortcut make one name for each language the settings hold when they
// are called; a language added later would have no name in them.
SetupSettings Product(const std::string& name, const std::vector<std::string>& languages) {
    SetupSettings s;
    s.productName = name;
    s.createUninstaller = 1;
    for (const std::string& tag : languages) s.languages.push_back(Texts(tag));
    // The index of the last language, not their number: 1 for two languages and 0 for one.
    // StartInstalling reads a 0 as "no language page".
    s.lastLanguage = static_cast<std::int32_t>(languages.size()) - 1;
    return s;
}

// A component selected from the start. With mode 0 the tests below get a question about a file
// that exists already. The tests that replace a file with mode 2 expect no question and give the
// new file a date later than the old one's.
ComponentEntry Component(const SetupSettings& s, const std::string& name, const std::string& destination,
                         std::int16_t mode) {
    ComponentEntry c;
    for (const LanguageTexts& t : s.languages) c.name.push_back(t.languageName + " " + name);
    c.destination = destination;
    c.selected = 1;
    c.changeable = 1;
    // A fixed figure that has no relation to the files a test packs.
    c.size = 1000;
    c.overwriteMode = mode;
    return c;
}

// The same name for every language. A name without an ending gets ".LNK" when the shortcut is
// made, while "Readme.lnk" stays as it is; the first scenario expects both.
ShortcutEntry Shortcut(const SetupSettings& s, const std::string& name, const std::string& target) {
    ShortcutEntry e;
    e.name.assign(s.languages.size(), name);
    e.target = target;
    return e;
}

// Writes the files in the given order through the real pack writer. False means that the pack
// could not be created or an entry was refused; a refused entry is also reported as a test failure
// with the writer's reason.
bool WritePack(const std::string& path, const std::vector<FileSpec>& files, std::vector<PackStorage>& storage) {
    Win32FilePort port;
    PackWriter writer(port);
    std::string error;
    if (!writer.Create(path, error)) return false;
    for (const FileSpec& file : files) {
        PackWriteOptions options;
        options.storeOnly = file.storeOnly;
        PackEntryResult result;
        if (!writer.Add(PackEntryInfo{file.name, file.date, file.attributes},
                        reinterpret_cast<const unsigned char*>(file.content.data()), file.content.size(), options,
                        result, error)) {
            ADD_FAILURE() << error;
            return false;
        }
        // One kind per file in the same order, added to what the caller's vector already holds.
        // After a refused entry the vector describes the entries before it.
        storage.push_back(result.storage);
    }
    writer.Close();
    return true;
}

// A pack with stored entries laid out by hand, for names the writer refuses.
std::vector<unsigned char> HandMadePack(const std::vector<FileSpec>& files) {
    std::string text = std::string(PackMagic) + "\r\n";
    std::vector<unsigned char> bytes;
    auto hex = [](std::uint32_t v) {
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "%X", v);
        return std::string(buffer);
    };
    for (const FileSpec& file : files) {
        text += file.name + "\r\n" + hex(static_cast<std::uint32_t>(file.date)) + "\r\n" + hex(file.attributes) +
                "\r\n" +
                hex(static_cast<std::uint32_t>(file.sizeField >= 0 ? file.sizeField : std::int64_t(file.content.size()))) +
                "\r\n";
        bytes.insert(bytes.end(), text.begin(), text.end());
        text.clear();
        unsigned char header[PackBlockHeaderSize];
        const auto size = static_cast<std::uint32_t>(file.content.size());
        const std::vector<unsigned char> payload =
            file.jcBlock.empty() ? std::vector<unsigned char>(file.content.begin(), file.content.end()) : file.jcBlock;
        StorePackBlockHeader(header, PackBlockHeader{static_cast<std::uint32_t>(payload.size()), size,
                                                     Crc32(payload.data(), payload.size())});
        bytes.insert(bytes.end(), header, header + sizeof header);
        bytes.insert(bytes.end(), payload.begin(), payload.end());
    }
    return bytes;
}

// ---- One run of Setup.exe ------------------------------------------------------

// A product in its own setup folder, to be installed into a folder that does
// not exist yet under a fresh parent; everything it may leave is removed at
// the end.
class SetupRun {
public:
    // parentFolder: where the installation folder goes, instead of a fresh
    // folder under the temporary one; made empty first.
    SetupRun(const std::string& name, SetupSettings settings, const std::string& parentFolder = "")
        : settings_(std::move(settings)) {
        // This folder holds what Setup reads: the Settings file, the packs named by their numbers,
        // and UnInstall.exe. A test fills it with Pack and PackBytes, calls StartInstalling, then
        // either WaitForInstalled and Finish or one of the messages. The same object can go
        // through this more than once, which is how re-installations and interrupted ones are
        // tested.
        setupFolder_ = FreshFolder(name + "-setup");
        if (parentFolder.empty()) {
            parent_ = FreshFolder(name);
        } else {
            // A given parent has to end in a backslash like the fresh ones, because the
            // installation folder is made by appending to it. It is removed first so that files of
            // an earlier run do not get into the snapshots.
            parent_ = parentFolder;
            DeleteTree(parent_);
            CreateDirectoryA(parent_.c_str(), nullptr);
        }
        // Only the path is fixed here. Tests that need an existing installation create the folder
        // themselves.
        installDir_ = parent_ + "App\\";
        settings_.installDirectory = installDir_;
        // Setup takes the uninstaller from beside the packs and copies it into the installation,
        // so a product that creates one needs it here.
        CopyFileA(ProgramPath("UnInstall.exe").c_str(), (setupFolder_ + "UnInstall.exe").c_str(), FALSE);
        // A run that was broken off may have left its registration or its journal. With a journal
        // left over, Setup would open with the message about an interrupted installation, and a
        // test that does not expect it would fail for a reason not its own.
        Unregister(settings_.productName);
    }
    ~SetupRun() {
        // Setup has to end before anything is removed: files it holds open cannot be deleted, and
        // it could still write new ones or registry keys after the cleaning.
        process_.Kill();
        DeleteTree(setupFolder_);
        DeleteTree(parent_);
        DeleteTree(ProgramGroup());
        // Only a desktop shortcut named "App" and the product's name is removed. A test that puts
        // another one there has to delete it itself.
        DeleteFileA((SpecialFolder(0) + "App " + settings_.productName + ".LNK").c_str());
        Unregister(settings_.productName);
    }

    SetupSettings& settings() { return settings_; }
    // Another Setup.exe to start than the build's.
    void UseSetupProgram(const std::string& path) { program_ = path; }
    const std::string& installDir() const { return installDir_; }
    const std::string& parent() const { return parent_; }
    TestProcess& process() { return process_; }
    HWND window() const { return window_; }
    std::string ProgramGroup() const { return SpecialFolder(2) + settings_.productName + "\\"; }

    void Pack(int number, const std::vector<FileSpec>& files, std::vector<PackStorage>* storage = nullptr) {
        std::vector<PackStorage> kinds;
        ASSERT_TRUE(WritePack(setupFolder_ + std::to_string(number), files, kinds));
        if (storage != nullptr) *storage = kinds;
    }
    void PackBytes(int number, const std::vector<unsigned char>& bytes) {
        ASSERT_TRUE(WriteBytes(setupFolder_ + std::to_string(number), bytes));
    }
    std::string PackPath(int number) const { return setupFolder_ + std::to_string(number); }
    const std::string& setupFolder() const { return setupFolder_; }

    // Starts Setup.exe with the arguments and waits for its end: the exit
    // code, and in windowsSeen every top-level window it had meanwhile.
    long RunWithArguments(const std::string& arguments, std::size_t* windowsSeen = nullptr) {
        std::vector<unsigned char> bytes;
        std::string error;
        EXPECT_TRUE(WriteSettings(settings_, bytes, error)) << error;
        EXPECT_TRUE(WriteBytes(setupFolder_ + "Settings", bytes));
        process_ = TestProcess::Start(ProgramPath("Setup.exe"), arguments, setupFolder_);
        EXPECT_TRUE(process_.started());
        std::set<HWND> windows;
        const DWORD start = GetTickCount();
        while (!process_.HasExited() && GetTickCount() - start < InstallTimeoutMs) {
            for (HWND window : TopWindows(process_.id(), true)) windows.insert(window);
        }
        if (windowsSeen != nullptr) *windowsSeen = windows.size();
        return process_.WaitForExit(InstallTimeoutMs);
    }

    // Starts Setup.exe and walks the wizard up to the installation page:
    // the language of that index, the installation folder, and the shortcut
    // boxes as given when the shortcut page shows.
    // beforeWizard runs once Setup has started, before its window is looked for.
    void StartInstalling(int language = 0, bool programGroup = true, bool desktop = false,
                         const std::function<void()>& beforeWizard = {}) {
        std::vector<unsigned char> bytes;
        std::string error;
        ASSERT_TRUE(WriteSettings(settings_, bytes, error)) << error;
        ASSERT_TRUE(WriteBytes(setupFolder_ + "Settings", bytes));
        process_ = TestProcess::Start(program_, "", setupFolder_);
        ASSERT_TRUE(process_.started());
        if (beforeWizard) beforeWizard();
        window_ = WaitForWindow(settings_.productName, process_.id());
        ASSERT_NE(window_, nullptr);
        if (settings_.lastLanguage != 0) {
            ASSERT_TRUE(WaitUntil([&] { return IsShown(Control(LanguageList)); }));
            SelectComboItem(Control(LanguageList), language);
            ClickNext();
        }
        const LanguageTexts& texts = settings_.languages[static_cast<std::size_t>(language)];
        ASSERT_TRUE(WaitUntil([&] { return IsShown(Control(IntroBox)); }));
        ClickNext();
        ASSERT_TRUE(WaitUntil([&] { return IsShown(Control(DirectoryField)); }));
        SetEditText(Control(DirectoryField), installDir_);
        const bool shortcutPage = !settings_.programGroupShortcuts.empty() || !settings_.desktopShortcuts.empty() ||
                                  !settings_.quickLaunchShortcuts.empty();
        ClickNext();
        if (shortcutPage) {
            ASSERT_TRUE(WaitUntil([&] { return IsShown(Control(ProgramGroupBox)); }));
            SetBox(ProgramGroupBox, programGroup);
            SetBox(DesktopBox, desktop);
            ASSERT_TRUE(WaitUntil([&] { return WindowText(Control(Next)) == texts.installText; }));
            ClickNext();
        }
        ASSERT_TRUE(WaitUntil([&] { return IsShown(Control(ProgressList)); }));
    }

    // Waits until the installation has finished: Back (the Cancel button
    // while it runs) is disabled for good and Next enabled again.
    bool WaitForInstalled() const {
        return WaitUntil([&] { return !IsEnabled(Control(Back)) && IsEnabled(Control(Next)); }, InstallTimeoutMs);
    }
    Lines Progress() const { return ListBoxLines(Control(ProgressList)); }
    // This counts lines, not files. Each component adds a line with its name, and a blank line
    // separates it from the next, so a test that waits for a number of files has to allow for
    // those.
    std::size_t ProgressCount() const { return static_cast<std::size_t>(ListBoxCount(Control(ProgressList))); }

    // Next on the installation page, Next on the finish page, and the end.
    void Finish() {
        ClickNext();
        // The finish page is left out if its text is empty. The first language's text decides here
        // whatever language was chosen, so a test that clears the text in a product of several
        // languages has to clear it in all.
        if (!settings_.languages[0].finishText.empty()) {
            ASSERT_TRUE(WaitUntil([&] { return IsShown(Control(FinishBox)); }));
            ClickNext();
        }
        EXPECT_EQ(process_.WaitForExit(InstallTimeoutMs), 0);
    }

    // The overwrite question: a window of the product's title other than the wizard.
    HWND WaitForQuestion() const {
        // Message boxes of Setup have the same title, so the Yes control of the overwrite window
        // is what identifies the question. A window still closing would be found again: wait until
        // the answered question is gone before calling this for the next one. The result is null
        // if none came in time.
        HWND found = nullptr;
        WaitUntil([&] {
            for (HWND w : TopWindows(process_.id())) {
                if (w != window_ && WindowTitle(w) == settings_.productName && FindControl(w, overwrite_id::Yes) != nullptr) {
                    found = w;
                    return true;
                }
            }
            return false;
        });
        return found;
    }

    void ExpectMessage(const std::string& text, int answer, const std::vector<int>& buttons) {
        // Checks title, text and buttons, then answers. The checks are EXPECTs so that a wrong
        // text still gets its answer; otherwise Setup would stay at the message and later steps
        // would fail by running out of time.
        MessageBoxView box;
        ASSERT_TRUE(WaitForMessageBox(box, process_.id(), InstallTimeoutMs)) << "no message: " << text;
        EXPECT_EQ(box.title, settings_.productName);
        EXPECT_EQ(box.text, text);
        // The buttons are sorted by identifier to be independent of their order on screen. Callers
        // have to list them ascending: IDYES (6) before IDNO (7).
        std::vector<int> shown = box.buttons;
        std::sort(shown.begin(), shown.end());
        EXPECT_EQ(shown, buttons);
        ASSERT_TRUE(AnswerMessageBox(box, answer));
    }

    HWND Control(int id) const { return FindControl(window_, id); }
    // The button is disabled at times while a page is not ready or the installation runs, and a
    // click on a disabled button has no effect. Hence the wait.
    void ClickNext() const {
        HWND next = Control(Next);
        ASSERT_TRUE(WaitUntil([&] { return IsEnabled(next); }));
        Click(next);
    }
    void SetBox(int id, bool checked) const {
        HWND box = Control(id);
        // A click toggles the box, so it may happen only if the state is the wrong one. A disabled
        // box is left as it is without a failure: Setup does not offer that choice for this
        // product.
        if (!IsEnabled(box) || IsChecked(box) == checked) return;
        Click(box);
        ASSERT_TRUE(WaitUntil([&] { return IsChecked(box) == checked; }));
    }

private:
    SetupSettings settings_;
    std::string program_ = ProgramPath("Setup.exe");
    std::string setupFolder_;
    std::string parent_;
    std::string installDir_;
    TestProcess process_;
    HWND window_ = nullptr;
};

void ExpectFile(const std::string& path, const FileSpec& spec) {
    Win32FileSystemPort files;
    EXPECT_EQ(FileText(path), spec.content) << path;
    EXPECT_EQ(files.GetFileDate(path), spec.date) << path;
    // Wine shows every file with the archive bit, whatever was set.
    constexpr DWORD Kept = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    EXPECT_EQ(GetFileAttributesA(path.c_str()) & Kept, spec.attributes & Kept) << path;
}

// ---- Scenarios -------------------------------------------------------------------

TEST(SetupInstall, TwoComponentsInstallWithTheirDatesAttributesShortcutsLogAndRegistration) {
    SetupSettings s = Product("Install Two", {"EN", "DE"});
    s.components.push_back(Component(s, "Program", "%Install%\\", 2));
    s.components.push_back(Component(s, "Extras", "%Install%\\extras\\", 2));
    s.uninstallProgram = "%Install%\\app.exe";
    s.uninstallParameters = "/remove";
    SetupRun run("install-two", s);
    s.programGroupShortcuts = {Shortcut(s, "App", "%Install%\\app.exe"),
                               Shortcut(s, "Readme.lnk", "%Install%\\docs\\readme.txt")};
    s.desktopShortcuts = {Shortcut(s, "App " + s.productName, "%Install%\\app.exe")};
    run.settings().programGroupShortcuts = s.programGroupShortcuts;
    run.settings().desktopShortcuts = s.desktopShortcuts;

    std::string program;
    for (int i = 0; i < 200; ++i) program += "line " + std::to_string(i % 7) + " of the program\r\n";
    const FileSpec app{"app.exe", program, Feb2004, FILE_ATTRIBUTE_ARCHIVE};
    const FileSpec readme{"docs\\readme.txt", "read me", May2010, FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE, true};
    const FileSpec empty{"empty.dat", "", -86400, 0};
    const FileSpec extra{"extra.txt", program + program, May2010, FILE_ATTRIBUTE_HIDDEN};
    std::vector<PackStorage> first, second;
    run.Pack(1, {app, readme, empty}, &first);
    run.Pack(2, {extra}, &second);
    ASSERT_EQ(first, (std::vector<PackStorage>{PackStorage::Jc, PackStorage::Stored, PackStorage::Empty}));
    ASSERT_EQ(second, std::vector<PackStorage>{PackStorage::Jc});

    run.StartInstalling(1, true, true);
    ASSERT_TRUE(run.WaitForInstalled());
    const std::string dir = run.installDir();
    const std::string group = run.ProgramGroup();
    const std::string desktopLink = SpecialFolder(0) + "App Install Two.LNK";
    EXPECT_EQ(run.Progress(), (Lines{"DE Program", dir + "app.exe", dir + "docs\\readme.txt", dir + "empty.dat", "",
                                     "DE Extras", dir + "extras\\extra.txt", "", "DE desktop", desktopLink, "",
                                     "DE program group", group + "App.LNK", group + "Readme.lnk",
                                     group + "DE remove Install Two.LNK"}));
    run.Finish();

    ExpectFile(dir + "app.exe", app);
    ExpectFile(dir + "docs\\readme.txt", readme);
    ExpectFile(dir + "empty.dat", empty);
    ExpectFile(dir + "extras\\extra.txt", extra);
    EXPECT_EQ(FileText(dir + "UnInstall.exe"), FileText(ProgramPath("UnInstall.exe")));
    // Setup runs elevated here: the folder it made gets rights of its own.
    // Windows keeps them as given; Wine maps them to the folder's Unix mode,
    // which then differs from that of a folder made with inherited rights.
    ASSERT_TRUE(IsProcessElevated());
    const std::string rights = ReadFolderRights(dir);
    if (rights.rfind("D:P", 0) == 0) {
        EXPECT_EQ(rights, "D:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;0x1200a9;;;BU)");
    } else {
        EXPECT_NE(rights, ReadFolderRights(run.parent())) << rights;
        EXPECT_EQ(rights.find(";WD)"), std::string::npos) << rights;
    }
    for (const std::string& link : {desktopLink, group + "App.LNK", group + "Readme.lnk",
                                    group + "DE remove Install Two.LNK"}) {
        EXPECT_TRUE(FileExists(link)) << link;
    }

    Lines files = {dir + "app.exe",       dir + "docs\\readme.txt", dir + "empty.dat",
                   dir + "extras\\extra.txt", dir + "UnInstall.exe", dir + "UnInstall.inf",
                   desktopLink,           group + "App.LNK",       group + "Readme.lnk",
                   group + "DE remove Install Two.LNK"};
    std::sort(files.begin(), files.end(), LessIgnoringCase);
    std::string log = "Install Two\r\nDE remove %1 and %1?\r\nDE close\r\nDE delete folder?\r\n" + dir +
                      "app.exe\r\n/remove\r\nDE ask folders\r\nDE Y\r\nDE N\r\n";
    for (const std::string& f : files) log += f + "\r\n";
    log += "\r\n";
    for (const std::string& f : {group.substr(0, group.size() - 1), dir + "extras", dir + "docs",
                                 dir.substr(0, dir.size() - 1)}) {
        log += f + "\r\n";
    }
    log += "\r\n";
    EXPECT_EQ(FileText(dir + "UnInstall.inf"), log);

    EXPECT_EQ(Registration("Install Two"),
              (std::map<std::string, std::string>{{"(key)", ""},
                                                  {"DisplayName", "1:Install Two" + std::string(1, '\0')},
                                                  {"UninstallString", "1:\"" + dir + "UnInstall.EXE\"" + std::string(1, '\0')}}));
}

// An earlier installation: an older app.exe in the folder and its
// registration. The overwrite question's Cancel stops the installation.
TEST(SetupRollback, CancelInTheOverwriteQuestionThenYesRestoresTheEarlierInstallation) {
    SetupSettings s = Product("Install Cancel", {"EN"});
    // Mode 0 makes Setup ask about the existing app.exe, which is where this test cancels.
    s.components.push_back(Component(s, "Program", "%Install%\\", 0));
    SetupRun run("install-cancel", s);
    CreateDirectoryA(run.installDir().c_str(), nullptr);
    // This file is not in the pack. It has to be there afterwards with the same bytes and date,
    // and it keeps the folder from being removed.
    ASSERT_TRUE(WriteText(run.installDir() + "keep.txt", "the user's"));
    ASSERT_TRUE(WriteText(run.installDir() + "app.exe", "old app"));
    // The read-only bit is part of the snapshot, so a rollback that brings back the bytes but not
    // the attribute would fail.
    SetFileAttributesA((run.installDir() + "app.exe").c_str(), FILE_ATTRIBUTE_READONLY);
    Register("Install Cancel", "\"C:\\Elsewhere\\UnInstall.EXE\"");
    const auto treeBefore = Snapshot(run.parent());
    const auto registrationBefore = Registration("Install Cancel");
    // The order matters: first.txt is installed before the question, in a new folder, so there is
    // something to undo. last.txt comes after it and must not appear.
    run.Pack(1, {{"new\\first.txt", "first"}, {"app.exe", "new app", May2010}, {"last.txt", "last"}});

    run.StartInstalling();
    HWND question = run.WaitForQuestion();
    ASSERT_NE(question, nullptr);
    // The line goes on with size and date, but the old file was written a moment ago, so its date
    // is not known here. The new file's line can be compared whole: seven bytes and the date given
    // in the pack.
    EXPECT_EQ(WindowText(FindControl(question, overwrite_id::ExistingFile)).substr(0, 10), "app.exe   ");
    EXPECT_EQ(WindowText(FindControl(question, overwrite_id::NewFile)),
              "app.exe   7.00 Byte   14:00:00 - 10.05.2010");
    Click(FindControl(question, overwrite_id::Cancel));
    run.ExpectMessage("EN stop?", IDYES, {IDYES, IDNO});
    EXPECT_EQ(run.process().WaitForExit(), 0);

    EXPECT_EQ(Snapshot(run.parent()), treeBefore);
    EXPECT_EQ(Registration("Install Cancel"), registrationBefore);
}


// The installation is complete here but the wizard has not been left, so closing the window still
// counts as a cancellation. Everything has to go then, including what is made at the end: the log,
// the registration and the program group.
TEST(SetupRollback, TheCloseBoxAfterTheInstallationAndYesRemoveItAll) {
    SetupSettings s = Product("Install Undo", {"EN"});
    s.components.push_back(Component(s, "Program", "%Install%\\", 2));
    s.programGroupDefault = 1;
    SetupRun run("install-undo", s);
    run.settings().programGroupShortcuts = {Shortcut(s, "App", "%Install%\\sub\\app.exe")};
    const auto treeBefore = Snapshot(run.parent());
    run.Pack(1, {{"sub\\app.exe", "MZ app"}, {"readme.txt", "read me"}});

    run.StartInstalling();
    ASSERT_TRUE(run.WaitForInstalled());
    // These three make sure that there is something to remove. Without them the checks after the
    // rollback would also pass if Setup had installed nothing.
    ASSERT_TRUE(FileExists(run.installDir() + "UnInstall.inf"));
    ASSERT_TRUE(FileExists(run.ProgramGroup() + "App.LNK"));
    ASSERT_FALSE(Registration("Install Undo").empty());
    Close(run.window());
    run.ExpectMessage("EN stop?", IDYES, {IDYES, IDNO});
    EXPECT_EQ(run.process().WaitForExit(), 0);

    EXPECT_EQ(Snapshot(run.parent()), treeBefore);
    EXPECT_FALSE(FolderExists(run.ProgramGroup()));
    EXPECT_TRUE(Registration("Install Undo").empty());
}

// The first component and two.txt install without trouble, so the rollback has work in both
// components when three.txt fails its checksum. A fatal error that was shown still ends Setup with
// 0.
TEST(SetupRollback, ADamagedPackShowsTheFatalErrorRollsBackAndEndsWithZero) {
    SetupSettings s = Product("Install Damaged", {"EN"});
    s.components.push_back(Component(s, "Program", "%Install%\\", 2));
    s.components.push_back(Component(s, "More", "%Install%\\more\\", 2));
    SetupRun run("install-damaged", s);
    const auto treeBefore = Snapshot(run.parent());
    run.Pack(1, {{"one.txt", "one"}});
    // three.txt is stored so that its bytes stand in the pack unchanged and the last byte of the
    // pack is part of its payload.
    run.Pack(2, {{"two.txt", "two"}, {"three.txt", "three is stored", Feb2004, FILE_ATTRIBUTE_ARCHIVE, true}});
    // The last byte of the pack is the last entry's payload.
    std::string pack;
    ASSERT_TRUE(ReadText(run.PackPath(2), pack));
    // One flipped bit leaves all sizes right, so nothing but the checksum can give the damage
    // away.
    pack.back() ^= 0x01;
    run.PackBytes(2, std::vector<unsigned char>(pack.begin(), pack.end()));

    run.StartInstalling();
    run.ExpectMessage("Fatal Error!\nCRC-Checksum error\n" + run.installDir() + "more\\three.txt\nInstall aborted.",
                      IDOK, {IDOK});
    EXPECT_EQ(run.process().WaitForExit(), 0);
    EXPECT_EQ(Snapshot(run.parent()), treeBefore);
    EXPECT_TRUE(Registration("Install Damaged").empty());
}

// One name climbs out of the folder and the other names a drive. The pack writer refuses both, so
// the pack is laid out by hand. good.txt comes first, so that there is something to roll back.
TEST(SetupRollback, AnEntryNameThatWouldLeaveItsFolderIsADamagedPack) {
    for (const std::string name : {"..\\evil.txt", "C:\\evil-entry.txt"}) {
        SCOPED_TRACE(name);
        SetupSettings s = Product("Install Evil", {"EN"});
        s.components.push_back(Component(s, "Program", "%Install%\\", 2));
        SetupRun run("install-evil", s);
        const auto treeBefore = Snapshot(run.parent());
        run.PackBytes(1, HandMadePack({{"good.txt", "good"}, {name, "evil"}}));

        run.StartInstalling();
        // The message joins folder and name as they stand, so for the second case it shows a path
        // with "C:" in its middle. The text is compared; no such file is looked for.
        run.ExpectMessage("Fatal Error!\nCorrupted file\n" + run.installDir() + name + "\nInstall aborted.", IDOK,
                          {IDOK});
        EXPECT_EQ(run.process().WaitForExit(), 0);
        EXPECT_EQ(Snapshot(run.parent()), treeBefore);
        // The snapshot covers the first name, which would land in the parent folder. The second
        // lies outside it and needs this check of its own.
        EXPECT_FALSE(FileExists("C:\\evil-entry.txt"));
    }
}

// A pack whose sizes lie: an entry's size field that is not its block's
// size, and a component that unpacks 16 MiB from a few bytes where its
// Settings declare 1 byte. Either is a damaged pack, ended before the lying
// entry is written, and everything before it is rolled back.
TEST(SetupRollback, APackWhoseSizesLieIsADamagedPack) {
    test::JcStreamBuilder jc;
    jc.LiteralMode8().Literals("huge").LongMatch(4, (16u << 20) - 4).End();
    const std::vector<unsigned char>& decoded = jc.Expected();
    const FileSpec huge{"huge.bin", std::string(decoded.begin(), decoded.end()), Feb2004, FILE_ATTRIBUTE_ARCHIVE,
                        false, jc.Block()};
    ASSERT_LT(huge.jcBlock.size(), 100u);
    FileSpec lying{"lying.bin", std::string(4000, 'l')};
    lying.sizeField = 4;

    struct Case {
        const char* what;
        std::int32_t declared;
        FileSpec entry;
    };
    const Case cases[] = {
        {"a size field that is not its block's", 1000, lying},
        {"a component that unpacks far more than it declares", 1, huge},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetupSettings s = Product("Install Lying", {"EN"});
        s.components.push_back(Component(s, "Program", "%Install%\\", 2));
        s.components.back().size = c.declared;
        SetupRun run("install-lying", s);
        const auto treeBefore = Snapshot(run.parent());
        run.PackBytes(1, HandMadePack({{"good.txt", "good"}, c.entry}));

        run.StartInstalling();
        run.ExpectMessage("Fatal Error!\nCorrupted file\n" + run.installDir() + c.entry.name + "\nInstall aborted.", IDOK,
                          {IDOK});
        EXPECT_EQ(run.process().WaitForExit(), 0);
        EXPECT_EQ(Snapshot(run.parent()), treeBefore);
        EXPECT_TRUE(Registration("Install Lying").empty());
    }
}

// Packs that are there but damaged end the installation before their first
// file with the message naming the pack; whole ones with padding after a JC
// stream's end code install.
TEST(SetupRollback, APackDamagedAtItsStartOrAgainstTheIntegrityRecordInstallsNothing) {
    test::JcStreamBuilder jc;
    jc.LiteralMode8().Literals("padded").ShortMatch(6, 5).End();
    std::vector<unsigned char> padded = jc.Block();
    padded.insert(padded.end(), {0, 0, 0, 0, 0xFF, 0xFF, 0xFF});
    const FileSpec jcFile{"padded.txt", "paddedpadde", Feb2004, FILE_ATTRIBUTE_ARCHIVE, false, padded};
    ASSERT_EQ(std::string(jc.Expected().begin(), jc.Expected().end()), jcFile.content);

    enum class Damage { None, NoMagic, CutAfterEntryWithRecord };
    struct Case {
        const char* what;
        Damage damage;
        const char* message;   // nullptr: the installation completes
    };
    const Case cases[] = {
        {"no magic", Damage::NoMagic, "Corrupted file"},
        {"cut after a whole entry, with the integrity record", Damage::CutAfterEntryWithRecord, "CRC-Checksum error"},
        {"JC padding, with the integrity record", Damage::None, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetupSettings s = Product("Install Pack", {"EN"});
        s.components.push_back(Component(s, "Program", "%Install%\\", 2));
        s.components.push_back(Component(s, "More", "%Install%\\more\\", 2));
        SetupRun run("install-pack", s);
        Register("Install Pack", "\"C:\\Elsewhere\\UnInstall.EXE\"");
        const auto treeBefore = Snapshot(run.parent());
        const auto registrationBefore = Registration("Install Pack");
        run.Pack(1, {{"one.txt", "one"}});
        std::vector<unsigned char> second = HandMadePack({jcFile, {"two.txt", "two"}});
        Win32FilePort port;
        if (c.damage != Damage::NoMagic) {
            ASSERT_TRUE(WriteBytes(run.PackPath(2), second));
            RecordPackIntegrity(run.settings(), port, run.PackPath(2).substr(0, run.PackPath(2).size() - 1));
            ASSERT_EQ(run.settings().packIntegrity.size(), 2u);
        }
        if (c.damage == Damage::NoMagic) second[0] = 'p';
        if (c.damage == Damage::CutAfterEntryWithRecord) {
            const std::string text(second.begin(), second.end());
            second.resize(text.find("two.txt"));
        }
        run.PackBytes(2, second);

        run.StartInstalling();
        if (c.message == nullptr) {
            ASSERT_TRUE(run.WaitForInstalled());
            run.Finish();
            EXPECT_EQ(FileText(run.installDir() + "more\\padded.txt"), jcFile.content);
            EXPECT_EQ(FileText(run.installDir() + "more\\two.txt"), "two");
            continue;
        }
        run.ExpectMessage(std::string("Fatal Error!\n") + c.message + "\n" + run.PackPath(2) + "\nInstall aborted.", IDOK,
                          {IDOK});
        EXPECT_EQ(run.process().WaitForExit(), 0);
        EXPECT_EQ(Snapshot(run.parent()), treeBefore);
        EXPECT_EQ(Registration("Install Pack"), registrationBefore);
    }
}

// An existing installation folder with links in it (Linux symbolic links
// stand in for junctions and symbolic links): nothing is written through
// them, the message names the file, and the folder and the link targets
// stay as they were.
TEST(SetupRollback, NothingIsWrittenThroughALinkInAnExistingDestination) {
    struct Case {
        const char* what;
        const char* link;      // in the installation folder
        bool toFolder;
        const char* entry;
    };
    // Wine shows no reparse-point mark on a link to a file, as Windows does:
    // that case is one for the unit tests and Windows.
    const Case cases[] = {
        {"a folder link", "sub", true, "sub\\x.dll"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetupSettings s = Product("Install Link", {"EN"});
        s.components.push_back(Component(s, "Program", "%Install%\\", 2));
        SetupRun run("install-link", s);
        // The link's target lies outside the run's parent folder, so it needs a snapshot and a
        // removal of its own.
        const std::string victim = FreshFolder("install-link-victim");
        ASSERT_TRUE(WriteText(victim + "win.ini", "[the system's]"));
        CreateDirectoryA(run.installDir().c_str(), nullptr);
        const std::string link = run.installDir() + c.link;
        // The target is given without its closing backslash.
        ASSERT_TRUE(MakeUnixLink(c.toFolder ? victim.substr(0, victim.size() - 1) : victim + "win.ini", link));
        // If Wine did not show the link as one, Setup could not recognise it and the test would
        // say nothing about it.
        ASSERT_TRUE(GetFileAttributesA(link.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT) << "Wine shows the link";
        const auto victimBefore = Snapshot(victim);
        // first.txt goes into the real folder before the entry that leads through the link, so its
        // absence later proves that the rollback ran.
        run.Pack(1, {{"first.txt", "first"}, {c.entry, "the attacker's"}});

        run.StartInstalling();
        run.ExpectMessage("Fatal Error!\nCan't create file\n" + run.installDir() + c.entry + "\nInstall aborted.", IDOK,
                          {IDOK});
        EXPECT_EQ(run.process().WaitForExit(), 0);
        EXPECT_EQ(Snapshot(victim), victimBefore);
        EXPECT_FALSE(FileExists(run.installDir() + "first.txt"));
        EXPECT_TRUE(Registration("Install Link").empty());
        // The link has to go before the run's destructor deletes the tree around it, so that the
        // deletion does not meet a link to another folder.
        RemoveUnixLink(link);
        DeleteTree(victim);
    }
}

// A log with the product's name that no installation of it wrote: the new
// installation takes the next free name, merges nothing, and its log lists
// nothing of the planted one.
TEST(SetupInstall, APlantedLogWithTheProductsNameIsNotMerged) {
    SetupSettings s = Product("Install Planted", {"EN"});
    s.components.push_back(Component(s, "Program", "%Install%\\", 2));
    SetupRun run("install-planted", s);
    CreateDirectoryA(run.installDir().c_str(), nullptr);
    UninstallLog planted;
    planted.productName = "Install Planted";
    planted.uninstallProgram = "cmd /c echo pwned";
    planted.files = {"C:\\windows\\win.ini"};
    planted.folders = {"C:\\windows\\Fonts", "C:"};
    const std::string plantedBytes = FormatUninstallLog(planted);
    ASSERT_TRUE(WriteText(run.installDir() + "UnInstall.inf", plantedBytes));
    run.Pack(1, {{"app.txt", "app"}});

    run.StartInstalling();
    ASSERT_TRUE(run.WaitForInstalled());
    run.Finish();
    const std::string dir = run.installDir();
    EXPECT_EQ(FileText(dir + "UnInstall.inf"), plantedBytes);
    std::string bytes;
    ASSERT_TRUE(ReadText(dir + "UnInstall1.inf", bytes));
    const UninstallLog log = ParseUninstallLog(bytes, true);
    EXPECT_EQ(log.uninstallProgram, "");
    EXPECT_EQ(log.files, (Lines{dir + "app.txt", dir + "UnInstall1.exe", dir + "UnInstall1.inf"}));
    EXPECT_EQ(log.folders, Lines{});
    EXPECT_EQ(Registration("Install Planted")["UninstallString"],
              "1:\"" + dir + "UnInstall1.EXE\"" + std::string(1, '\0'));
}

// While "Fatal Error" shows, another program tries to change, delete and
// rename the kept copy of the replaced app.exe: each is refused, the folder
// of the copies is Setup's own, and the rollback writes back the old app.
TEST(SetupRollback, TheKeptCopyOfAReplacedFileCannotBeSwappedWhileSetupHoldsIt) {
    SetupSettings s = Product("Install Swap", {"EN"});
    s.components.push_back(Component(s, "Program", "%Install%\\", 2));
    SetupRun run("install-swap", s);
    CreateDirectoryA(run.installDir().c_str(), nullptr);
    ASSERT_TRUE(WriteText(run.installDir() + "app.exe", "old app, kept aside"));
    const auto treeBefore = Snapshot(run.parent());
    run.Pack(1, {{"app.exe", "new app", 2000000000}, {"last.txt", "last is stored", Feb2004, FILE_ATTRIBUTE_ARCHIVE, true}});
    std::string pack;
    ASSERT_TRUE(ReadText(run.PackPath(1), pack));
    pack.back() ^= 0x01;
    run.PackBytes(1, std::vector<unsigned char>(pack.begin(), pack.end()));

    // The copy: a file "1" holding the old app in the folder of this run's journal.
    Win32SystemPort system;
    const std::string journals = InstallJournalsFolder(system);
    Win32FileSystemPort files;
    std::vector<FolderEntry> earlier;
    files.ListFolder(journals + "~PB*", earlier);
    run.StartInstalling();
    MessageBoxView box;
    ASSERT_TRUE(WaitForMessageBox(box, run.process().id(), InstallTimeoutMs));
    ASSERT_EQ(box.text.substr(0, 31), "Fatal Error!\nCRC-Checksum error");

    std::string copy;
    std::vector<FolderEntry> folders;
    files.ListFolder(journals + "~PB*", folders);
    for (const FolderEntry& folder : folders) {
        const bool isNew = std::none_of(earlier.begin(), earlier.end(),
                                        [&](const FolderEntry& old) { return old.name == folder.name; });
        if (!isNew) continue;
        const std::string candidate = journals + folder.name + "\\1";
        if (folder.isFolder && FileText(candidate) == "old app, kept aside") copy = candidate;
    }
    ASSERT_FALSE(copy.empty()) << "no kept copy in " << journals;
    UniqueFile writer(CreateFileA(copy.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, 0, nullptr));
    EXPECT_FALSE(writer) << "the copy could be opened for writing";
    EXPECT_FALSE(DeleteFileA(copy.c_str())) << "the copy could be deleted";
    EXPECT_FALSE(MoveFileA(copy.c_str(), (copy + ".moved").c_str())) << "the copy could be renamed";
    const std::string folderRights = ReadFolderRights(copy.substr(0, copy.size() - 2));
    EXPECT_EQ(folderRights.find(";WD)"), std::string::npos) << folderRights;
    EXPECT_EQ(folderRights.find(";BU)"), std::string::npos) << folderRights;

    ASSERT_TRUE(AnswerMessageBox(box, IDOK));
    EXPECT_EQ(run.process().WaitForExit(), 0);
    EXPECT_EQ(Snapshot(run.parent()), treeBefore);
    EXPECT_FALSE(FileExists(copy)) << "the copies went with Setup";
}

// A component's program, extracted into Setup's own temporary folder and
// held there while it runs (the link wrapper's stand-in linker, which waits
// for a file "polink-release"): another program can neither change, delete
// nor rename it, and the folder is Setup's own.
TEST(SetupRollback, AComponentsProgramCannotBeSwappedWhileSetupRunsIt) {
    SetupSettings s = Product("Install Tool", {"EN"});
    s.createUninstaller = 0;
    ComponentEntry tool = Component(s, "Tool", "%Temp%\\", 2);
    tool.runProgram = "%Temp%\\tool.exe";
    s.components.push_back(tool);
    SetupRun run("install-tool", s);
    run.Pack(1, {{"tool.exe", FileText(TestProgramPath("fake_polink.exe")), Feb2004, FILE_ATTRIBUTE_ARCHIVE, true},
                 {"polink-hold", ""}});

    run.StartInstalling();
    char temp[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, temp);
    std::string program;
    ASSERT_TRUE(WaitUntil([&] {
        Win32FileSystemPort files;
        std::vector<FolderEntry> folders;
        files.ListFolder(std::string(temp) + "~PB*", folders);
        for (const FolderEntry& folder : folders) {
            const std::string folderPath = std::string(temp) + folder.name + "\\";
            if (folder.isFolder && FileExists(folderPath + "polink-record.txt")) program = folderPath + "tool.exe";
        }
        return !program.empty();
    }, InstallTimeoutMs)) << "the program did not start";
    UniqueFile writer(CreateFileA(program.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, 0, nullptr));
    EXPECT_FALSE(writer) << "the program could be opened for writing";
    EXPECT_FALSE(DeleteFileA(program.c_str())) << "the program could be deleted";
    EXPECT_FALSE(MoveFileA(program.c_str(), (program + ".moved").c_str())) << "the program could be renamed";
    const std::string folder = program.substr(0, program.size() - std::string("\\tool.exe").size());
    const std::string rights = ReadFolderRights(folder);
    EXPECT_EQ(rights.find(";WD)"), std::string::npos) << rights;
    EXPECT_EQ(rights.find(";BU)"), std::string::npos) << rights;

    ASSERT_TRUE(WriteText(folder + "\\polink-release", ""));
    ASSERT_TRUE(run.WaitForInstalled());
    run.Finish();
    EXPECT_FALSE(FolderExists(folder + "\\")) << "the temporary folder goes after the program";
}

// Four existing files, three in the first component and one in the second,
// all in mode 0; each run answers the questions its own way.
TEST(SetupOverwrite, TheQuestionsAnswersAndTheirStandingForLaterComponents) {
    enum class Press { Return, Escape, Yes, YesToAll, NoToAll, CancelThenGoOn };
    struct Case {
        const char* what;
        std::vector<Press> answers;   // one per question, in entry order
        std::vector<bool> replaced;   // a, b, c, d
    };
    const Case cases[] = {
        {"Return, Escape, Yes to all", {Press::Return, Press::Escape, Press::YesToAll}, {true, false, true, true}},
        {"Cancel and go on, Yes, No to all", {Press::CancelThenGoOn, Press::Yes, Press::NoToAll},
         {false, true, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetupSettings s = Product("Install Overwrite", {"EN"});
        s.createUninstaller = 0;
        s.components.push_back(Component(s, "One", "%Install%\\", 0));
        s.components.push_back(Component(s, "Two", "%Install%\\two\\", 0));
        SetupRun run("install-overwrite", s);
        const Lines names = {"a.txt", "b.txt", "c.txt", "two\\d.txt"};
        CreateDirectoryA(run.installDir().c_str(), nullptr);
        CreateDirectoryA((run.installDir() + "two").c_str(), nullptr);
        for (const std::string& name : names) ASSERT_TRUE(WriteText(run.installDir() + name, "old"));
        run.Pack(1, {{"a.txt", "new a"}, {"b.txt", "new b"}, {"c.txt", "new c"}});
        run.Pack(2, {{"d.txt", "new d"}});

        run.StartInstalling();
        for (const Press press : c.answers) {
            HWND question = run.WaitForQuestion();
            ASSERT_NE(question, nullptr);
            switch (press) {
            case Press::Return: PressKey(question, VK_RETURN); break;
            case Press::Escape: PressKey(question, VK_ESCAPE); break;
            case Press::Yes: Click(FindControl(question, overwrite_id::Yes)); break;
            case Press::YesToAll: Click(FindControl(question, overwrite_id::YesAll)); break;
            case Press::NoToAll: Click(FindControl(question, overwrite_id::NoAll)); break;
            case Press::CancelThenGoOn:
                Click(FindControl(question, overwrite_id::Cancel));
                run.ExpectMessage("EN stop?", IDNO, {IDYES, IDNO});
                break;
            }
            ASSERT_TRUE(WaitForWindowGone(question));
        }
        // A question too many would hold the installation up.
        ASSERT_TRUE(run.WaitForInstalled());
        run.Finish();
        for (std::size_t i = 0; i < names.size(); ++i) {
            const std::string expected = c.replaced[i] ? "new " + names[i].substr(names[i].size() - 5, 1) : "old";
            EXPECT_EQ(FileText(run.installDir() + names[i]), expected) << names[i];
        }
    }
}

// The same run is started twice with different files. The second log has to cover both
// installations, so that one removal takes the files of each.
TEST(SetupInstall, AReinstallationIntoTheSameFolderMergesTheEarlierLog) {
    SetupSettings s = Product("Install Again", {"EN"});
    s.components.push_back(Component(s, "Program", "%Install%\\", 2));
    s.uninstallProgram = "%Install%\\first.txt";
    SetupRun run("install-again", s);
    run.Pack(1, {{"first.txt", "first"}, {"old\\kept.txt", "kept"}});
    run.StartInstalling();
    ASSERT_TRUE(run.WaitForInstalled());
    run.Finish();

    // The second installation names no program to run before the removal. The merged log has to
    // keep the first one's.
    run.settings().uninstallProgram.clear();
    run.Pack(1, {{"second.txt", "second"}, {"new\\added.txt", "added"}});
    run.StartInstalling();
    ASSERT_TRUE(run.WaitForInstalled());
    run.Finish();

    const std::string dir = run.installDir();
    std::string bytes;
    ASSERT_TRUE(ReadText(dir + "UnInstall.inf", bytes));
    const UninstallLog log = ParseUninstallLog(bytes, true);
    EXPECT_EQ(log.uninstallProgram, dir + "first.txt");
    // The files of both runs are in one sorted list, and the uninstaller and the log, which both
    // runs wrote, stand in it once.
    EXPECT_EQ(log.files, (Lines{dir + "first.txt", dir + "new\\added.txt", dir + "old\\kept.txt",
                                dir + "second.txt", dir + "UnInstall.exe", dir + "UnInstall.inf"}));
    // App is listed although it existed when the second installation ran: the entry comes from the
    // first log, whose installation created it.
    EXPECT_EQ(log.folders, (Lines{dir + "new", dir + "old", dir.substr(0, dir.size() - 1)}));
    EXPECT_FALSE(FileExists(dir + "UnInstall1.exe")) << "the same base name";
}

// Waits on a thread of its own for the first change of a file of that name
// in a folder, as another program can, and then runs what it was given.
class ChangeWatcher {
public:
    ChangeWatcher(const std::string& folder, const std::string& name, std::function<void()> onChange)
        : folder_(CreateFileA(folder.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr)),
          changed_(CreateEventA(nullptr, TRUE, FALSE, nullptr)), stop_(CreateEventA(nullptr, TRUE, FALSE, nullptr)),
          name_(name.begin(), name.end()), onChange_(std::move(onChange)) {
        if (folder_ && changed_ && stop_) thread_.reset(CreateThread(nullptr, 0, &ChangeWatcher::Run, this, 0, nullptr));
    }
    ~ChangeWatcher() { Stop(); }
    bool watching() const { return static_cast<bool>(thread_); }
    void Stop() {
        if (!thread_) return;
        SetEvent(stop_.get());
        WaitForSingleObject(thread_.get(), INFINITE);
        thread_.reset();
    }
    bool fired = false;

private:
    static DWORD WINAPI Run(LPVOID self) {
        static_cast<ChangeWatcher*>(self)->Watch();
        return 0;
    }
    void Watch() {
        alignas(DWORD) char buffer[16384];
        for (;;) {
            OVERLAPPED overlapped = {};
            overlapped.hEvent = changed_.get();
            ResetEvent(changed_.get());
            DWORD got = 0;
            if (!ReadDirectoryChangesW(folder_.get(), buffer, sizeof buffer, FALSE,
                                       FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_FILE_NAME,
                                       nullptr, &overlapped, nullptr)) {
                return;
            }
            const HANDLE events[] = {changed_.get(), stop_.get()};
            if (WaitForMultipleObjects(2, events, FALSE, INFINITE) != WAIT_OBJECT_0 ||
                !GetOverlappedResult(folder_.get(), &overlapped, &got, FALSE)) {
                CancelIo(folder_.get());
                GetOverlappedResult(folder_.get(), &overlapped, &got, TRUE);
                return;
            }
            for (DWORD at = 0; got != 0;) {
                const auto* record = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(buffer + at);
                const std::wstring changed(record->FileName, record->FileNameLength / sizeof(WCHAR));
                if (lstrcmpiW(changed.c_str(), name_.c_str()) == 0) {
                    onChange_();
                    fired = true;
                    return;
                }
                if (record->NextEntryOffset == 0) break;
                at += record->NextEntryOffset;
            }
        }
    }

    UniqueFile folder_;
    UniqueHandle changed_;
    UniqueHandle stop_;
    UniqueHandle thread_;
    std::wstring name_;
    std::function<void()> onChange_;
};

class NoMessages : public MessagePort {
public:
    void ShowMessage(const std::string&, const std::string&) override {}
};

// What another program can do to a file; true for each that worked.
struct SwapAttempts {
    bool opened = false;    // for writing, with every sharing
    bool renamed = false;
    bool deleted = false;
    bool replaced = false;  // by a file of its own
};

SwapAttempts TrySwap(const std::string& path, const std::string& replacement) {
    SwapAttempts tried;
    tried.opened = static_cast<bool>(UniqueFile(CreateFileA(path.c_str(), GENERIC_WRITE,
                                                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)));
    tried.renamed = MoveFileA(path.c_str(), (path + ".aside").c_str()) != 0;
    if (tried.renamed) MoveFileA((path + ".aside").c_str(), path.c_str());
    tried.deleted = DeleteFileA(path.c_str()) != 0;
    tried.replaced = MoveFileExA(replacement.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
    return tried;
}

// Another program watches the installation folder and, as soon as the
// reinstallation writes the uninstaller's copy (after it judged the earlier
// log, before it merges it), tries to swap that log for one of its own.
// Setup holds the log from its one reading to the merge: the swap fails, and
// the merged log holds exactly the judged log's lines and this run's file.
TEST(SetupInstall, TheEarlierLogCannotBeSwappedBetweenItsJudgementAndTheMerge) {
    SetupSettings s = Product("Install Held Log", {"EN"});
    s.components.push_back(Component(s, "Program", "%Install%\\", 2));
    SetupRun run("install-held-log", s);
    run.Pack(1, {{"first.txt", "first"}});
    run.StartInstalling();
    ASSERT_TRUE(run.WaitForInstalled());
    run.Finish();
    const std::string dir = run.installDir();
    const std::string logPath = dir + "UnInstall.inf";

    // The earlier log with many more lines, and its digest as an installation
    // stores it: a merge that takes a while.
    std::string installed;
    ASSERT_TRUE(ReadText(logPath, installed));
    UninstallLog judged = ParseUninstallLog(installed, true);
    for (int i = 0; i < 20000; ++i) judged.files.push_back(dir + "gone\\f" + std::to_string(100000 + i) + ".txt");
    std::sort(judged.files.begin(), judged.files.end(), LessIgnoringCase);
    ASSERT_TRUE(WriteText(logPath, FormatUninstallLog(judged)));
    Win32RegistryPort registry;
    Win32FileSystemPort fileSystem;
    Win32FilePort files;
    NoMessages messages;
    {
        const std::unique_ptr<PortFile> log = files.OpenForReading(logPath);
        ASSERT_TRUE(log);
        const std::vector<std::string> digestPaths = LogDigestPaths(log.get(), fileSystem, logPath);
        ASSERT_TRUE(StoreLogDigest(registry, messages, digestPaths.front(), FormatUninstallLog(judged)));
    }
    UninstallLog planted = judged;
    planted.uninstallProgram = "cmd /c echo pwned";
    planted.files.push_back("C:\\windows\\win.ini");
    planted.folders.push_back("C:\\windows\\Fonts");
    const std::string plantedPath = run.parent() + "planted.inf";
    ASSERT_TRUE(WriteText(plantedPath, FormatUninstallLog(planted)));

    SwapAttempts tried;
    ChangeWatcher watcher(dir, UninstallerProgram, [&] { tried = TrySwap(logPath, plantedPath); });
    ASSERT_TRUE(watcher.watching());
    run.Pack(1, {{"second.txt", "second"}});
    run.StartInstalling();
    ASSERT_TRUE(run.WaitForInstalled());
    run.Finish();
    watcher.Stop();

    ASSERT_TRUE(watcher.fired) << "the uninstaller's copy was not seen";
    EXPECT_FALSE(tried.opened) << "the log could be opened for writing";
    EXPECT_FALSE(tried.renamed) << "the log could be renamed";
    EXPECT_FALSE(tried.deleted) << "the log could be deleted";
    EXPECT_FALSE(tried.replaced) << "the log could be replaced";
    std::string bytes;
    ASSERT_TRUE(ReadText(logPath, bytes));
    const UninstallLog merged = ParseUninstallLog(bytes, true);
    std::vector<std::string> expected = judged.files;
    expected.push_back(dir + "second.txt");
    std::sort(expected.begin(), expected.end(), LessIgnoringCase);
    EXPECT_EQ(merged.files, expected);
    EXPECT_EQ(merged.folders, judged.folders);
    EXPECT_EQ(merged.uninstallProgram, "");
    {
        const std::unique_ptr<PortFile> log = files.OpenForReading(logPath);
        EXPECT_EQ(CheckLogDigest(registry, LogDigestPaths(log.get(), fileSystem, logPath), bytes),
                  LogDigestCheck::Matches);
    }
    // Once Setup has let go of it, the same attempts work.
    EXPECT_TRUE(TrySwap(logPath, plantedPath).replaced);
    DeleteLogDigest(registry, LogDigestPaths(nullptr, fileSystem, logPath));
}

// ---- Unattended runs -------------------------------------------------------------

// Arguments that are switches, wrong switches, or what they always were: the
// folder "%Current%" names.
TEST(SetupSilent, EachArgumentIsASwitchAWrongSwitchOrTheFolderOfCurrent) {
    SetupSettings s = Product("Install Switches", {"EN"});
    s.createUninstaller = 0;
    s.components.push_back(Component(s, "Program", "%Current%\\", 2));
    SetupRun run("install-switches", s);
    const std::string current = run.parent() + "Current folder\\";
    CreateDirectoryA(current.c_str(), nullptr);
    run.Pack(1, {{"here.txt", "here"}});
    struct Case {
        std::string arguments;
        long exitCode;
        bool installed;
    };
    const Case cases[] = {
        // "%Current%" is the argument less its last character, a backslash; a
        // doubled backslash before the closing quote ends the argument with one.
        {"/mode:silent /log:" + run.parent() + "switches.log \"" + current + "\\\"", 0, true},
        {"\"" + current + "\\\" /MODE:silent /dir:" + run.installDir(), 0, true},
        {"/mode:silent /x:1", 1, false},
        {"/mode:silent /dir:", 1, false},
        {"/mode:silent /components:2", 1, false},
        {"/mode:silent /lang:Klingon", 1, false},
        {"/mode:silent /dir:C:\\a /dir:C:\\b", 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        std::size_t windows = 0;
        EXPECT_EQ(run.RunWithArguments(c.arguments, &windows), c.exitCode) << FileText(run.parent() + "switches.log");
        EXPECT_EQ(windows, 0u) << "a silent run shows no window";
        EXPECT_EQ(FileExists(current + "here.txt"), c.installed);
        DeleteFileA((current + "here.txt").c_str());
        Unregister("Install Switches");
    }

    // A switch without a mode is refused in a message box; "/S" is no switch
    // but a folder, as it always was, so the wizard shows.
    TestProcess refused = TestProcess::Start(ProgramPath("Setup.exe"), "/dir:" + run.installDir(), run.setupFolder());
    MessageBoxView box;
    ASSERT_TRUE(WaitForMessageBox(box, refused.id(), InstallTimeoutMs));
    EXPECT_EQ(box.title, "INSTALL");
    EXPECT_EQ(box.text, "the switches need /mode:silent or /mode:unattended\n\n/help lists the switches.");
    ASSERT_TRUE(AnswerMessageBox(box, IDOK));
    EXPECT_EQ(refused.WaitForExit(), 1);
    TestProcess wizard = TestProcess::Start(ProgramPath("Setup.exe"), "/S", run.setupFolder());
    EXPECT_NE(WaitForWindow("Install Switches", wizard.id()), nullptr);
    wizard.Kill();
}

// A silent installation with its choices and its log: only the chosen
// component and shortcut, the registration, and a log of every choice, file
// and the exit code; then the exit codes of a damaged pack and of a Setup of
// the same product that is still running.
TEST(SetupSilent, ASilentInstallationKeepsToItsSwitchesAndLogsThemAndEachEndHasItsExitCode) {
    SetupSettings s = Product("Install Silent", {"EN"});
    s.components.push_back(Component(s, "Program", "%Install%\\", 0));
    s.components.push_back(Component(s, "Extras", "%Install%\\extras\\", 2));
    s.desktopShortcuts.push_back(Shortcut(s, "App", "%Install%\\app.txt"));
    s.programGroupShortcuts.push_back(Shortcut(s, "App", "%Install%\\app.txt"));
    s.programGroupDefault = 1;
    SetupRun run("install-silent", s);
    run.Pack(1, {{"app.txt", "app"}});
    run.Pack(2, {{"extra.txt", "extra"}});
    const std::string log = run.parent() + "setup.log";
    std::size_t windows = 0;
    ASSERT_EQ(run.RunWithArguments("/mode:silent /dir:" + run.installDir() +
                                       " /components:1 /shortcuts:desktop /log:" + log,
                                   &windows),
              0);
    EXPECT_EQ(windows, 0u);
    EXPECT_EQ(FileText(run.installDir() + "app.txt"), "app");
    EXPECT_FALSE(FileExists(run.installDir() + "extras\\extra.txt"));
    const std::string desktopLink = SpecialFolder(0) + "App.LNK";
    EXPECT_TRUE(FileExists(desktopLink));
    EXPECT_FALSE(FolderExists(run.ProgramGroup()));
    EXPECT_NE(Registration("Install Silent")["UninstallString"].find(run.installDir() + "UnInstall.EXE"),
              std::string::npos);
    std::string text;
    ASSERT_TRUE(ReadText(log, text));
    for (const std::string& line : {std::string("product: Install Silent"), "folder: " + run.installDir() + " (from /dir)",
                                    std::string("components: 1 (from /components)"),
                                    std::string("shortcuts: program group no, desktop yes, Quick Launch no (from /shortcuts)"),
                                    run.installDir() + "app.txt", desktopLink, std::string("exit code: 0")}) {
        EXPECT_NE(text.find(line + "\r\n"), std::string::npos) << line << "\n" << text;
    }
    EXPECT_EQ(text.rfind("exit code: 0\r\n"), text.size() - 14) << "the exit code comes last";
    DeleteFileA(desktopLink.c_str());

    // The same again with "/overwrite:keep": the existing file stays.
    ASSERT_TRUE(WriteText(run.installDir() + "app.txt", "the user's"));
    EXPECT_EQ(run.RunWithArguments("/mode:silent /dir:" + run.installDir() + " /components:1 /shortcuts:none"), 0);
    EXPECT_EQ(FileText(run.installDir() + "app.txt"), "the user's");
    EXPECT_EQ(run.RunWithArguments("/mode:silent /overwrite:replace /dir:" + run.installDir() +
                                   " /components:1 /shortcuts:none"),
              0);
    EXPECT_EQ(FileText(run.installDir() + "app.txt"), "app");

    // A damaged pack: the rollback is whole.
    auto withoutLog = [&](std::map<std::string, std::string> tree) {
        tree.erase(log);
        return tree;
    };
    const auto treeBefore = withoutLog(Snapshot(run.parent()));
    std::string pack;
    ASSERT_TRUE(ReadText(run.PackPath(2), pack));
    pack.back() ^= 0x01;
    run.PackBytes(2, std::vector<unsigned char>(pack.begin(), pack.end()));
    EXPECT_EQ(run.RunWithArguments("/mode:silent /dir:" + run.installDir() + " /components:all /shortcuts:none /log:" + log), 3);
    ASSERT_TRUE(ReadText(log, text));
    EXPECT_NE(text.find("message (Install Silent): Fatal Error! | CRC-Checksum error"), std::string::npos) << text;
    EXPECT_EQ(withoutLog(Snapshot(run.parent())), treeBefore);

    // A Setup of the product that is still running (the wizard held at its
    // overwrite question): the silent one ends at once with 5.
    run.Pack(2, {{"extra.txt", "extra"}});
    ASSERT_TRUE(WriteText(run.installDir() + "app.txt", "the user's"));
    run.StartInstalling();
    ASSERT_NE(run.WaitForQuestion(), nullptr);
    TestProcess second = TestProcess::Start(ProgramPath("Setup.exe"), "/mode:silent /dir:" + run.installDir(),
                                            run.setupFolder());
    EXPECT_EQ(second.WaitForExit(InstallTimeoutMs), 5);
}

// "/mode:unattended": the installation page alone, its progress and Cancel,
// no question; the window goes when the installation is done (exit code 0),
// and Cancel undoes what was done without asking (exit code 2).
TEST(SetupSilent, AnUnattendedInstallationShowsOnlyItsProgressAndCancelUndoesItWithoutAQuestion) {
    for (const bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "cancelled" : "to its end");
        SetupSettings s = Product("Install Unattended", {"EN"});
        s.components.push_back(Component(s, "Program", "%Install%\\", 2));
        SetupRun run("install-unattended", s);
        const auto treeBefore = Snapshot(run.parent());
        std::vector<FileSpec> files;
        for (int i = 0; i < (cancel ? 1000 : 3); ++i) files.push_back({"file" + std::to_string(i) + ".txt", "file"});
        run.Pack(1, files);
        std::vector<unsigned char> bytes;
        std::string error;
        ASSERT_TRUE(WriteSettings(run.settings(), bytes, error)) << error;
        ASSERT_TRUE(WriteBytes(run.setupFolder() + "Settings", bytes));
        TestProcess setup = TestProcess::Start(ProgramPath("Setup.exe"), "/mode:unattended /dir:" + run.installDir(),
                                               run.setupFolder());
        HWND window = WaitForWindow("Install Unattended", setup.id());
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(WaitUntil([&] { return setup.HasExited() || IsShown(FindControl(window, ProgressList)); }));
        if (!cancel) {
            EXPECT_EQ(setup.WaitForExit(InstallTimeoutMs), 0);
            EXPECT_EQ(FileText(run.installDir() + "file2.txt"), "file");
            continue;
        }
        EXPECT_FALSE(IsShown(FindControl(window, DirectoryField))) << "only the installation page";
        ASSERT_TRUE(WaitUntil([&] { return ListBoxCount(FindControl(window, ProgressList)) > 10; }, InstallTimeoutMs));
        Click(FindControl(window, Back));
        EXPECT_EQ(setup.WaitForExit(InstallTimeoutMs), 2);
        EXPECT_EQ(Snapshot(run.parent()), treeBefore);
        EXPECT_TRUE(Registration("Install Unattended").empty());
    }
}

// ---- A forced end ---------------------------------------------------------------------

// An earlier installation's app.exe and registration in the folder; the new
// one has many files, so that it can be ended by force in its middle.
struct ForcedEnd {
    explicit ForcedEnd(const std::string& product) : settings(Product(product, {"EN"})) {
        settings.components.push_back(Component(settings, "Program", "%Install%\\", 2));
        settings.components.push_back(Component(settings, "Data", "%Install%\\data\\", 2));
    }
    std::vector<FileSpec> Files() const {
        // The date is in 2033, later than that of any app.exe the tests have put there before.
        // Being first in the pack, this file is replaced early, so that a forced end finds an old
        // file to bring back.
        std::vector<FileSpec> files = {{"app.exe", "new app", 2000000000}};
        // Enough that the installation is still running when the test acts.
        for (int i = 0; i < 1000; ++i) files.push_back({"file" + std::to_string(i) + ".txt", "file " + std::to_string(i)});
        return files;
    }
    SetupSettings settings;
};

// Waits until the progress list shows at least that many files, then ends
// Setup by force.
void KillAfterFiles(SetupRun& run, std::size_t files) {
    // The one added stands for a component's title line. The count stays far below the 1000 files
    // of the second pack, so the installation is still at work when it is killed and has no chance
    // to clean up.
    ASSERT_TRUE(WaitUntil([&] { return run.ProgressCount() >= files + 1; }, InstallTimeoutMs));
    run.process().Kill();
}

bool HasMachineKey(const std::string& path) {
    UniqueHkey opened;
    return RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, opened.put()) == ERROR_SUCCESS;
}

std::string InterruptedText(const std::string& product) {
    return ReplaceAll(InterruptedInstallationText, "%1", product);
}

// Setup ended by force after 10 files, and again while its own rollback asks
// about a folder: the next Setup undoes it with one message, the machine is
// as before, and the installation then completes as usual.
TEST(SetupJournal, TheNextSetupUndoesAnInstallationEndedByForceThenInstallsAsUsual) {
    for (const bool duringRollback : {false, true}) {
        SCOPED_TRACE(duringRollback ? "during the rollback" : "after 10 files");
        ForcedEnd product("Install Forced");
        SetupRun run("install-forced", product.settings);
        run.settings().languages[0].finishText.clear();
        CreateDirectoryA(run.installDir().c_str(), nullptr);
        ASSERT_TRUE(WriteText(run.installDir() + "app.exe", "old app"));
        Register("Install Forced", "\"C:\\Elsewhere\\UnInstall.EXE\"");
        auto treeBefore = Snapshot(run.parent());
        const auto registrationBefore = Registration("Install Forced");
        run.Pack(1, {{"app.exe", "new app", 2000000000}});
        run.Pack(2, product.Files());

        run.StartInstalling();
        if (!duringRollback) {
            KillAfterFiles(run, 10);
        } else {
            // A file of someone else's in the folder the installation made
            // holds up the rollback with its question.
            ASSERT_TRUE(WaitUntil([&] { return run.ProgressCount() >= 12; }, InstallTimeoutMs));
            ASSERT_TRUE(WriteText(run.installDir() + "data\\user.txt", "the user's"));
            Close(run.window());
            run.ExpectMessage("EN stop?", IDYES, {IDYES, IDNO});
            MessageBoxView box;
            ASSERT_TRUE(WaitForMessageBox(box, run.process().id(), InstallTimeoutMs));
            ASSERT_EQ(box.text, "EN delete folder?\n" + run.installDir() + "data");
            run.process().Kill();
            // What is not the installation's stays, with its folder.
            const auto now = Snapshot(run.parent());
            for (const std::string& kept : {run.installDir() + "data\\", run.installDir() + "data\\user.txt"}) {
                treeBefore[kept] = now.at(kept);
            }
        }
        // After 10 files their traces; in the rollback, the journal that has
        // not yet got to the registration.
        if (!duringRollback) {
            ASSERT_NE(Snapshot(run.parent()), treeBefore);
        }
        ASSERT_TRUE(HasMachineKey(InstallJournalKeyPath("Install Forced")));

        run.StartInstalling(0, true, false, [&] {
            run.ExpectMessage(InterruptedText("Install Forced"), IDYES, {IDYES, IDNO});
            ASSERT_NE(WaitForWindow("Install Forced", run.process().id()), nullptr);
            EXPECT_EQ(Snapshot(run.parent()), treeBefore);
            EXPECT_EQ(Registration("Install Forced"), registrationBefore);
        });
        ASSERT_TRUE(run.WaitForInstalled());
        run.Finish();
        EXPECT_FALSE(HasMachineKey(InstallJournalKeyPath("Install Forced"))) << "the journal went with Setup";
        EXPECT_EQ(FileText(run.installDir() + "app.exe"), "new app");
        EXPECT_EQ(FileText(run.installDir() + "data\\file299.txt"), "file 299");
        EXPECT_NE(Registration("Install Forced")["UninstallString"].find(run.installDir() + "UnInstall.EXE"), std::string::npos);
    }
}

// A silent Setup after a forced end: the interrupted installation is undone
// first, answered in the log instead of a window, then the installation runs.
TEST(SetupSilent, AnInterruptedInstallationIsUndoneFirstWithoutAWindowAndLogged) {
    ForcedEnd product("Install Silent Forced");
    SetupRun run("install-silent-forced", product.settings);
    run.settings().languages[0].finishText.clear();
    run.Pack(1, {{"app.exe", "new app", 2000000000}});
    run.Pack(2, product.Files());
    run.StartInstalling();
    KillAfterFiles(run, 10);
    ASSERT_TRUE(HasMachineKey(InstallJournalKeyPath("Install Silent Forced")));
    const std::string log = run.setupFolder() + "silent.log";
    std::size_t windows = 0;
    EXPECT_EQ(run.RunWithArguments("/mode:silent /components:all /dir:" + run.installDir() + " /log:" + log, &windows),
              0);
    EXPECT_EQ(windows, 0u);
    std::string text;
    ASSERT_TRUE(ReadText(log, text));
    EXPECT_NE(text.find("Question: " + InterruptedText("Install Silent Forced") +
                        "\r\nAnswer: Yes (unattended)\r\nThe interrupted installation: undone\r\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(FileText(run.installDir() + "data\\file299.txt"), "file 299");
    EXPECT_FALSE(HasMachineKey(InstallJournalKeyPath("Install Silent Forced")));
}

// A second Setup of the product started while the first one works (held
// at its overwrite question) finds a live journal, not an interrupted one:
// it undoes nothing and says nothing.
TEST(SetupJournal, ALiveInstallationIsNotTakenForAnInterruptedOne) {
    SetupSettings s = Product("Install Live", {"EN"});
    s.components.push_back(Component(s, "Program", "%Install%\\", 0));
    SetupRun run("install-live", s);
    CreateDirectoryA(run.installDir().c_str(), nullptr);
    ASSERT_TRUE(WriteText(run.installDir() + "app.exe", "old app"));
    run.Pack(1, {{"first.txt", "first"}, {"app.exe", "new app"}});
    run.StartInstalling();
    HWND question = run.WaitForQuestion();
    ASSERT_NE(question, nullptr);
    ASSERT_TRUE(FileExists(run.installDir() + "first.txt"));
    ASSERT_TRUE(HasMachineKey(InstallJournalKeyPath("Install Live")));

    TestProcess second = TestProcess::Start(ProgramPath("Setup.exe"), "", run.PackPath(1).substr(0, run.PackPath(1).size() - 1));
    ASSERT_TRUE(second.started());
    HWND window = WaitForWindow("Install Live", second.id());
    EXPECT_NE(window, nullptr) << "the second Setup shows its wizard";
    MessageBoxView box;
    EXPECT_FALSE(WaitForMessageBox(box, second.id(), 1000)) << box.text;
    second.Kill();
    EXPECT_TRUE(FileExists(run.installDir() + "first.txt")) << "the first Setup's work stays";

    Click(FindControl(question, overwrite_id::Yes));
    ASSERT_TRUE(run.WaitForInstalled());
    run.Finish();
    EXPECT_EQ(FileText(run.installDir() + "app.exe"), "new app");
}

// At the overwrite question, another program opens the file and holds it;
// the installation is then cancelled.
void CancelWhileAFileIsHeld(SetupRun& run, const std::string& held, UniqueFile& holder) {
    HWND question = run.WaitForQuestion();
    ASSERT_NE(question, nullptr);
    holder.reset(CreateFileA(held.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(holder);
    Click(FindControl(question, overwrite_id::Cancel));
    run.ExpectMessage("EN stop?", IDYES, {IDYES, IDNO});
}

// A file that another program holds open through the whole rollback stays
// in the journal and is set for removal at the next restart; the next Setup
// removes it once it can.
TEST(SetupJournal, AFileHeldOpenThroughTheRollbackIsLeftToTheNextSetupAndTheRestart) {
    SetupSettings s = Product("Install Held", {"EN"});
    s.components.push_back(Component(s, "Program", "%Install%\\", 0));
    SetupRun run("install-held", s);
    CreateDirectoryA(run.installDir().c_str(), nullptr);
    // The overwrite question holds the installation after held.txt.
    ASSERT_TRUE(WriteText(run.installDir() + "ask.txt", "the user's"));
    const auto treeWithAsk = Snapshot(run.parent());
    run.Pack(1, {{"held.txt", "held"}, {"ask.txt", "ours"}});
    run.StartInstalling();
    const std::string held = run.installDir() + "held.txt";
    UniqueFile holder;
    CancelWhileAFileIsHeld(run, held, holder);
    // Five seconds of retries, then the rollback goes on without it.
    EXPECT_EQ(run.process().WaitForExit(InstallTimeoutMs), 0);
    EXPECT_TRUE(FileExists(held));
    EXPECT_TRUE(HasMachineKey(InstallJournalKeyPath("Install Held")));
    EXPECT_TRUE(SetForRemovalAtRestart(held)) << "held.txt is not set for removal at the restart";
    holder.reset();

    run.StartInstalling(0, true, false, [&] {
        run.ExpectMessage(InterruptedText("Install Held"), IDYES, {IDYES, IDNO});
        ASSERT_NE(WaitForWindow("Install Held", run.process().id()), nullptr);
        EXPECT_EQ(Snapshot(run.parent()), treeWithAsk);
        EXPECT_FALSE(HasMachineKey(InstallJournalKeyPath("Install Held")));
        EXPECT_FALSE(SetForRemovalAtRestart(held)) << "a later file of that name would go at the restart";
    });
}

// The same held file in an installation folder that Setup made (the question
// comes from a second component's folder): the journal the rollback leaves
// keeps the folder with the file, and the next Setup removes both.
TEST(SetupJournal, TheFolderAHeldFileKeptGoesWithItInTheNextSetup) {
    SetupSettings s = Product("Install Held Folder", {"EN"});
    s.components.push_back(Component(s, "Program", "%Install%\\", 0));
    SetupRun run("install-held-folder", s);
    const std::string elsewhere = run.parent() + "Elsewhere\\";
    run.settings().components.push_back(Component(run.settings(), "Other", elsewhere, 0));
    CreateDirectoryA(elsewhere.c_str(), nullptr);
    ASSERT_TRUE(WriteText(elsewhere + "ask.txt", "the user's"));
    const auto treeBefore = Snapshot(run.parent());
    run.Pack(1, {{"held.txt", "held"}});
    run.Pack(2, {{"ask.txt", "ours"}});
    run.StartInstalling();
    const std::string held = run.installDir() + "held.txt";
    UniqueFile holder;
    CancelWhileAFileIsHeld(run, held, holder);
    // The folder still holds the file: the rollback asks, and cannot remove it.
    run.ExpectMessage("EN delete folder?\n" + run.installDir().substr(0, run.installDir().size() - 1), IDYES,
                      {IDYES, IDNO});
    EXPECT_EQ(run.process().WaitForExit(InstallTimeoutMs), 0);
    EXPECT_TRUE(FileExists(held));
    holder.reset();

    run.StartInstalling(0, true, false, [&] {
        run.ExpectMessage(InterruptedText("Install Held Folder"), IDYES, {IDYES, IDNO});
        ASSERT_NE(WaitForWindow("Install Held Folder", run.process().id()), nullptr);
        EXPECT_EQ(Snapshot(run.parent()), treeBefore) << "the installation folder went with the file";
        EXPECT_FALSE(HasMachineKey(InstallJournalKeyPath("Install Held Folder")));
    });
}

// ---- Journals that someone changed ---------------------------------------------------

// What the journal's lines may name outside a product: a victim folder
// with files, a planted program, a key that starts programs and another
// product's registration.
struct JournalVictims {
    JournalVictims() {
        DeleteTree(folder);
        CreateDirectoryA(folder.c_str(), nullptr);
        CreateDirectoryA((folder + "tree").c_str(), nullptr);
        EXPECT_TRUE(WriteText(folder + "system.dll", "MZ someone's"));
        EXPECT_TRUE(WriteText(folder + "tree\\data.txt", "someone's data"));
        EXPECT_TRUE(WriteText(folder + "evil.bin", "MZ evil"));
        Register("Journal Victim", "\"C:\\Victim\\UnInstall.EXE\"");
        tree = Snapshot(folder);
    }
    ~JournalVictims() {
        DeleteTree(folder);
        Unregister("Journal Victim");
        DeleteFileA(EvilLibrary().c_str());
        HKEY run = nullptr;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, RunKey, 0, KEY_ALL_ACCESS, &run) == ERROR_SUCCESS) {
            UniqueHkey key(run);
            RegDeleteValueA(key.get(), "evil");
        }
    }
    static std::string EvilLibrary() { return SpecialFolder(0x25) + "evil_from_journal.dll"; }
    static constexpr const char* RunKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

    // The lines, each outside the product.
    std::string ForeignLines() const {
        SavedRegistryKey run{RunKey, true, {SavedRegistryValue{"evil", REG_SZ, std::string("C:\\evil.exe") + '\0'}}};
        SavedRegistryKey other{UninstallKey("Journal Victim"), false, {}};
        return JournalLine({"File", folder + "system.dll"}) + JournalLine({"Folder", folder + "tree"}) +
               JournalLine({"Temp", folder + "tree\\"}) +
               JournalKeptLine(KeptJournalFile{EvilLibrary(), folder + "evil.bin", 0, 0x20, Sha256Hex("MZ evil")}) +
               JournalKeyLine(run) + JournalKeyLine(other);
    }
    // Nothing of the victims changed, and nothing planted.
    void ExpectUntouched() const {
        EXPECT_EQ(Snapshot(folder), tree);
        EXPECT_FALSE(FileExists(EvilLibrary()));
        EXPECT_EQ(Registration("Journal Victim")["DisplayName"], "1:Journal Victim" + std::string(1, '\0'));
        EXPECT_EQ(KeyValues(RunKey).count("evil"), 0u) << "no program set to start";
    }

    const std::string folder = "C:\\journal-victim\\";
    std::map<std::string, std::string> tree;
};

std::string JournalPathOf(const std::string& product) {
    Win32RegistryPort registry;
    return RegistryReadValue(registry, HkeyLocalMachine, InstallJournalKeyPath(product), JournalPathValue, "");
}

void SetJournalDigest(const std::string& product, const std::string& digest) {
    HKEY opened = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, InstallJournalKeyPath(product).c_str(), 0, KEY_ALL_ACCESS, &opened),
              ERROR_SUCCESS);
    UniqueHkey key(opened);
    RegSetValueExA(key.get(), JournalDigestValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(digest.c_str()),
                   static_cast<DWORD>(digest.size() + 1));
}

// Setup ended by force after 10 files, its journal then changed as each
// case says, and the next Setup started: an edited, re-digested by nobody,
// or planted journal is refused with a message and changes nothing; a
// journal that matches its digest but names what lies outside the product
// has those lines skipped and named, and its own lines undone.
TEST(SetupJournal, AnEditedOrPlantedJournalIsRefusedAndAForeignLineIsNeverFollowed) {
    enum class Edit { LineAdded, DigestChanged, PlantedInRenamedFolder, ForeignLinesDigested };
    for (const Edit edit : {Edit::LineAdded, Edit::DigestChanged, Edit::PlantedInRenamedFolder, Edit::ForeignLinesDigested}) {
        SCOPED_TRACE(static_cast<int>(edit));
        JournalVictims victims;
        ForcedEnd product("Install Edited");
        SetupRun run("install-edited", product.settings);
        run.settings().languages[0].finishText.clear();
        const auto treeBefore = Snapshot(run.parent());
        run.Pack(1, {{"app.exe", "new app", 2000000000}});
        run.Pack(2, product.Files());
        run.StartInstalling();
        KillAfterFiles(run, 10);
        const std::string journal = JournalPathOf("Install Edited");
        ASSERT_FALSE(journal.empty());
        std::string bytes;
        ASSERT_TRUE(ReadText(journal, bytes));
        const std::string header = std::string(JournalFirstLine) + "\r\n" + JournalLine({"Product", "Install Edited"});
        ASSERT_EQ(bytes.rfind(header, 0), 0u);
        const std::string edited = header + victims.ForeignLines() + bytes.substr(header.size());
        switch (edit) {
        case Edit::LineAdded: ASSERT_TRUE(WriteText(journal, edited)); break;
        case Edit::DigestChanged: SetJournalDigest("Install Edited", JournalDigest::TextOf(bytes + "File\tC:\\x\r\n")); break;
        case Edit::PlantedInRenamedFolder: {
            // The run's folder renamed, a folder of that name made anew and a
            // journal planted in it.
            const std::string folder = journal.substr(0, journal.size() - std::string(JournalFileName).size() - 1);
            ASSERT_TRUE(MoveFileA(folder.c_str(), (folder + ".old").c_str()));
            ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
            ASSERT_TRUE(WriteText(journal, edited));
            break;
        }
        case Edit::ForeignLinesDigested:
            ASSERT_TRUE(WriteText(journal, edited));
            SetJournalDigest("Install Edited", JournalDigest::TextOf(edited));
            break;
        }
        const auto treeKilled = Snapshot(run.parent());

        TestProcess next = TestProcess::Start(ProgramPath("Setup.exe"), "", run.PackPath(1).substr(0, run.PackPath(1).size() - 1));
        ASSERT_TRUE(next.started());
        MessageBoxView box;
        ASSERT_TRUE(WaitForMessageBox(box, next.id(), InstallTimeoutMs));
        EXPECT_EQ(box.title, "Install Edited");
        if (edit != Edit::ForeignLinesDigested) {
            EXPECT_EQ(box.text, ReplaceAll(RefusedJournalText, "%1", "Install Edited"));
            ASSERT_TRUE(AnswerMessageBox(box, IDOK));
            EXPECT_NE(WaitForWindow("Install Edited", next.id()), nullptr) << "Setup goes on";
            EXPECT_EQ(Snapshot(run.parent()), treeKilled) << "nothing was undone";
        } else {
            const std::string expected = ReplaceAll(InterruptedInstallationText, "%1", "Install Edited") + "\n\n" +
                                         SkippedJournalLinesText + "\n" + victims.folder + "tree\\\n" +
                                         victims.folder + "system.dll\n" + JournalVictims::EvilLibrary() +
                                         "\nHKEY_LOCAL_MACHINE\\" + JournalVictims::RunKey +
                                         "\nHKEY_LOCAL_MACHINE\\" + UninstallKey("Journal Victim") + "\n" +
                                         victims.folder + "tree\\";
            EXPECT_EQ(box.text, expected);
            ASSERT_TRUE(AnswerMessageBox(box, IDYES));
            EXPECT_NE(WaitForWindow("Install Edited", next.id()), nullptr);
            EXPECT_EQ(Snapshot(run.parent()), treeBefore) << "the product's own lines are undone";
        }
        EXPECT_FALSE(HasMachineKey(InstallJournalKeyPath("Install Edited")));
        victims.ExpectUntouched();
        next.Kill();
    }
}

// The product's first installation, of two small files, to its end: what a
// forced end of its re-installation is then undone to.
void InstallFirstVersion(SetupRun& run) {
    run.settings().languages[0].finishText.clear();
    run.Pack(1, {{"app.exe", "first app"}});
    run.Pack(2, {{"first.txt", "first"}});
    run.StartInstalling();
    ASSERT_TRUE(run.WaitForInstalled());
    run.Finish();
}

// The same kind of end, then an uninstaller: the product's own finds the
// edited journal refused and goes on to its question; another product's,
// whose log's first line now names the product, is refused for its log
// before any journal is looked at.
TEST(SetupJournal, AnUninstallerReplaysOnlyItsOwnProductsJournalAfterItsLogPassed) {
    JournalVictims victims;
    ForcedEnd product("Install Edited Again");
    SetupRun run("install-edited-again", product.settings);
    ASSERT_NO_FATAL_FAILURE(InstallFirstVersion(run));

    SetupSettings otherSettings = Product("Install Other Product", {"EN"});
    otherSettings.components.push_back(Component(otherSettings, "Program", "%Install%\\", 2));
    SetupRun other("install-other-product", otherSettings);
    other.Pack(1, {{"other.txt", "other"}});
    other.StartInstalling();
    ASSERT_TRUE(other.WaitForInstalled());
    other.Finish();
    std::string otherLog;
    ASSERT_TRUE(ReadText(other.installDir() + "UnInstall.inf", otherLog));
    ASSERT_TRUE(WriteText(other.installDir() + "UnInstall.inf",
                          ReplaceAll(otherLog, "Install Other Product\r\n", "Install Edited Again\r\n")));

    run.Pack(1, {{"app.exe", "new app", 2000000000}});
    run.Pack(2, product.Files());
    run.StartInstalling();
    KillAfterFiles(run, 10);
    const std::string journal = JournalPathOf("Install Edited Again");
    std::string bytes;
    ASSERT_TRUE(ReadText(journal, bytes));
    const std::string header = std::string(JournalFirstLine) + "\r\n" + JournalLine({"Product", "Install Edited Again"});
    ASSERT_EQ(bytes.rfind(header, 0), 0u);
    ASSERT_TRUE(WriteText(journal, header + victims.ForeignLines() + bytes.substr(header.size())));
    const auto treeKilled = Snapshot(run.parent());

    TestProcess otherUninstaller = TestProcess::Start(other.installDir() + "UnInstall.exe", "", other.installDir());
    ASSERT_TRUE(otherUninstaller.started());
    MessageBoxView box;
    ASSERT_TRUE(WaitForMessageBox(box, otherUninstaller.id(), InstallTimeoutMs));
    EXPECT_TRUE(EqualIgnoringCase(box.text, "Can't find UnInstall.inf!")) << box.text;
    ASSERT_TRUE(AnswerMessageBox(box, IDOK));
    EXPECT_EQ(otherUninstaller.WaitForExit(), 0);
    EXPECT_TRUE(HasMachineKey(InstallJournalKeyPath("Install Edited Again"))) << "the journal was not looked at";

    TestProcess uninstaller = TestProcess::Start(run.installDir() + "UnInstall.exe", "", run.installDir());
    ASSERT_TRUE(uninstaller.started());
    ASSERT_TRUE(WaitForMessageBox(box, uninstaller.id(), InstallTimeoutMs));
    EXPECT_EQ(box.title, "Uninstall");
    EXPECT_EQ(box.text, ReplaceAll(RefusedJournalText, "%1", "Install Edited Again"));
    ASSERT_TRUE(AnswerMessageBox(box, IDOK));
    EXPECT_NE(WaitForWindow("Install Edited Again", uninstaller.id()), nullptr) << "its question follows";
    EXPECT_EQ(Snapshot(run.parent()), treeKilled);
    EXPECT_FALSE(HasMachineKey(InstallJournalKeyPath("Install Edited Again")));
    victims.ExpectUntouched();
    uninstaller.Kill();
}

// An installation folder that exists and that every user may write (made
// so through the Unix mode Wine reads the rights from) gets the rights of
// Program Files before the first file, as Wine reports them back.
TEST(SetupInstall, AnExistingInstallationFolderThatEveryoneMayWriteIsSecuredFirst) {
    SetupSettings s = Product("Install Open Folder", {"EN"});
    s.components.push_back(Component(s, "Program", "%Install%\\", 2));
    SetupRun run("install-open-folder", s);
    CreateDirectoryA(run.installDir().c_str(), nullptr);
    ASSERT_TRUE(StartUnixChmod("0777", run.installDir()));
    ASSERT_TRUE(WaitUntil([&] { return WhoMayWriteFolder(run.installDir()) == FolderWriters::Others; }))
        << ReadFolderRights(run.installDir());
    run.Pack(1, {{"app.exe", "app"}});
    run.StartInstalling();
    ASSERT_TRUE(run.WaitForInstalled());
    run.Finish();
    EXPECT_EQ(WhoMayWriteFolder(run.installDir()), FolderWriters::AdministratorsOnly) << ReadFolderRights(run.installDir());
    EXPECT_EQ(FileText(run.installDir() + "app.exe"), "app");
}

// The same forced ends during a re-installation (after 10 files, and while
// its rollback asks about a folder), and the installed uninstaller started
// next: it undoes the interrupted installation first, which leaves the
// earlier installation whole, log and registration too, and then goes on.
TEST(SetupJournal, TheProductsUninstallerUndoesAnInterruptedReinstallationFirst) {
    for (const bool duringRollback : {false, true}) {
        SCOPED_TRACE(duringRollback ? "during the rollback" : "after 10 files");
        ForcedEnd product("Install Forced Again");
        SetupRun run("install-forced-again", product.settings);
        ASSERT_NO_FATAL_FAILURE(InstallFirstVersion(run));
        auto treeInstalled = Snapshot(run.parent());
        const auto registrationInstalled = Registration("Install Forced Again");

        run.Pack(1, {{"app.exe", "new app", 2000000000}});
        std::vector<FileSpec> files = product.Files();
        // Into a folder of its own, which the rollback asks about.
        for (FileSpec& file : files) file.name = "more\\" + file.name;
        run.Pack(2, files);
        run.StartInstalling();
        if (!duringRollback) {
            KillAfterFiles(run, 10);
        } else {
            ASSERT_TRUE(WaitUntil([&] { return run.ProgressCount() >= 12; }, InstallTimeoutMs));
            ASSERT_TRUE(WriteText(run.installDir() + "data\\more\\user.txt", "the user's"));
            Close(run.window());
            run.ExpectMessage("EN stop?", IDYES, {IDYES, IDNO});
            MessageBoxView question;
            ASSERT_TRUE(WaitForMessageBox(question, run.process().id(), InstallTimeoutMs));
            ASSERT_EQ(question.text, "EN delete folder?\n" + run.installDir() + "data\\more");
            run.process().Kill();
            const auto now = Snapshot(run.parent());
            for (const std::string& kept : {run.installDir() + "data\\more\\", run.installDir() + "data\\more\\user.txt"}) {
                treeInstalled[kept] = now.at(kept);
            }
        }
        ASSERT_TRUE(HasMachineKey(InstallJournalKeyPath("Install Forced Again")));

        TestProcess uninstaller = TestProcess::Start(run.installDir() + "UnInstall.exe", "", run.installDir());
        ASSERT_TRUE(uninstaller.started());
        MessageBoxView box;
        ASSERT_TRUE(WaitForMessageBox(box, uninstaller.id(), InstallTimeoutMs));
        EXPECT_EQ(box.title, "Uninstall");
        EXPECT_EQ(box.text, InterruptedText("Install Forced Again"));
        ASSERT_TRUE(AnswerMessageBox(box, IDYES));
        // Then the uninstaller goes on as usual with the log it trusts: its
        // confirmation, not the message for a refused log.
        EXPECT_NE(WaitForWindow("Install Forced Again", uninstaller.id()), nullptr);
        EXPECT_EQ(Snapshot(run.parent()), treeInstalled);
        EXPECT_EQ(Registration("Install Forced Again"), registrationInstalled);
        EXPECT_FALSE(HasMachineKey(InstallJournalKeyPath("Install Forced Again")));
        std::string log;
        ASSERT_TRUE(ReadText(run.installDir() + "UnInstall.inf", log));
        Win32RegistryPort registry;
        Win32FileSystemPort fileSystem;
        EXPECT_EQ(CheckLogDigest(registry, fileSystem.FullLongPath(run.installDir() + "UnInstall.inf"), log),
                  LogDigestCheck::Matches);
    }
}

// The same forced end, then the installed uninstaller with /mode:silent: the
// interrupted installation is undone without a question, the answer in the
// log, and the earlier installation it leaves whole is removed.
TEST(SetupJournal, ASilentRemovalUndoesAnInterruptedReinstallationWithoutAQuestionThenRemovesTheProduct) {
    ForcedEnd product("Install Forced Silent");
    SetupRun run("install-forced-silent", product.settings);
    ASSERT_NO_FATAL_FAILURE(InstallFirstVersion(run));
    run.Pack(1, {{"app.exe", "new app", 2000000000}});
    run.Pack(2, product.Files());
    run.StartInstalling();
    KillAfterFiles(run, 10);
    ASSERT_TRUE(HasMachineKey(InstallJournalKeyPath("Install Forced Silent")));

    const std::string log = run.parent() + "removal.log";
    TestProcess uninstaller =
        TestProcess::Start(run.installDir() + "UnInstall.exe", "/mode:silent \"/log:" + log + "\"", run.installDir());
    ASSERT_TRUE(uninstaller.started());
    EXPECT_EQ(uninstaller.WaitForExit(InstallTimeoutMs), 0);
    EXPECT_FALSE(HasMachineKey(InstallJournalKeyPath("Install Forced Silent")));
    EXPECT_FALSE(HasMachineKey(UninstallKey("Install Forced Silent")));
    EXPECT_FALSE(FolderExists(run.installDir()));
    std::string text;
    ASSERT_TRUE(ReadText(log, text));
    const std::string question = "\r\nQuestion: " + ReplaceAll(InterruptedText("Install Forced Silent"), "\n", " ");
    const std::size_t asked = text.find(question);
    EXPECT_NE(asked, std::string::npos) << text;
    EXPECT_NE(text.find("\r\nAnswer: Yes (unattended)\r\nThe interrupted installation: undone\r\n", asked),
              std::string::npos)
        << text;
    EXPECT_EQ(text.size() - text.rfind("\r\nExit code: 0\r\n"), std::string("\r\nExit code: 0\r\n").size()) << text;
}

// ---- A full disk ------------------------------------------------------------------

// S: is a small tmpfs (scripts/small-drive); a filler file leaves each case
// the room it needs.
class SmallDrive {
public:
    static constexpr const char* Root = "S:\\";
    ~SmallDrive() { DeleteFileA(Filler().c_str()); }

    static std::uint64_t Free() {
        // The space available to the caller is what counts, not the total free space. A missing
        // drive gives 0, which the test takes as the drive not being there.
        ULARGE_INTEGER available = {}, total = {}, free = {};
        if (!GetDiskFreeSpaceExA(Root, &available, &total, &free)) return 0;
        return available.QuadPart;
    }
    // Fills the drive until only `bytes` are left.
    bool LeaveFree(std::uint64_t bytes) {
        // The old filler goes first, or its space would be missing from the count and the new one
        // would come out too small.
        DeleteFileA(Filler().c_str());
        const std::uint64_t free = Free();
        if (free < bytes) return false;
        UniqueFile file(CreateFileA(Filler().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        if (!file) return false;
        std::vector<char> block(64 * 1024, 'f');
        // Written in pieces of 64 KB, with a shorter last one. The bytes are really written, so
        // that the drive gives up the space.
        for (std::uint64_t left = free - bytes; left > 0;) {
            const DWORD piece = static_cast<DWORD>(left < block.size() ? left : block.size());
            DWORD put = 0;
            if (!WriteFile(file.get(), block.data(), piece, &put, nullptr) || put != piece) return false;
            left -= piece;
        }
        // The drive gives out whole blocks, so this can be exact only for multiples of 4096. The
        // cases below are made up of such numbers.
        return Free() == bytes;
    }

private:
    static std::string Filler() { return std::string(Root) + "filler"; }
};

// Bytes that a drive of 4096-byte blocks takes for a file of that size.
std::uint64_t Blocks(std::uint64_t size) { return (size + 4095) / 4096 * 4096; }

// The drive fills in the middle of a file, at the uninstaller's copy, and at
// the log: each ends with the message for the file that did not fit, the
// half-written file gone, and the drive and registry as before.
TEST(SetupDiskFull, AFullDiskDuringTheCopyingOrTheFinishIsAFatalErrorThatLeavesNothing) {
    ASSERT_GT(SmallDrive::Free(), 0u) << "no small drive S:";
    std::string big;
    std::uint32_t noise = 12345;
    for (int i = 0; i < 600 * 1024; ++i) {
        noise = noise * 1103515245u + 12345u;
        big += static_cast<char>(noise >> 24);
    }
    const std::uint64_t uninstallerSize = FileText(ProgramPath("UnInstall.exe")).size();
    struct Case {
        const char* what;
        bool bigFile;
        std::uint64_t free;
        const char* failedFile;
    };
    const Case cases[] = {
        {"in the middle of the copying", true, Blocks(100) + 300 * 1024, "App\\big.bin"},
        {"at the uninstaller's copy", false, Blocks(100) + Blocks(uninstallerSize / 2), "App\\UnInstall.exe"},
        {"at the log", false, Blocks(100) + Blocks(uninstallerSize), "App\\UnInstall.inf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetupSettings s = Product("Install Disk Full", {"EN"});
        s.components.push_back(Component(s, "Program", "%Install%\\", 2));
        SmallDrive drive;
        SetupRun run("install-disk-full", s, std::string(SmallDrive::Root) + "disk-full\\");
        std::vector<FileSpec> files = {{"a.txt", std::string(100, 'a')}};
        if (c.bigFile) files.push_back({"big.bin", big, Feb2004, FILE_ATTRIBUTE_ARCHIVE, true});
        run.Pack(1, files);
        const auto treeBefore = Snapshot(run.parent());
        ASSERT_TRUE(drive.LeaveFree(c.free));

        run.StartInstalling();
        run.ExpectMessage("Fatal Error!\nCan't create file\n" + run.parent() + c.failedFile + "\nInstall aborted.", IDOK,
                          {IDOK});
        EXPECT_EQ(run.process().WaitForExit(), 0);
        EXPECT_EQ(Snapshot(run.parent()), treeBefore);
        EXPECT_TRUE(Registration("Install Disk Full").empty());
    }
}

// ---- The whole entry in the list of installed programs -------------------------

// A product whose Settings carry the extension block with every value.
SetupSettings DetailedProduct(const std::string& name) {
    SetupSettings s = Product(name, {"EN"});
    s.components.push_back(Component(s, "Program", "%Install%\\", 2));
    s.hasExtensionBlock = true;
    s.productDetails = {"2.5.1", "Example Works", "https://example.org/", "https://example.org/help",
                        "%Install%\\app.exe,0", "Shows sample files."};
    return s;
}

// A value as Registration shows it.
std::string Sz(const std::string& text) { return "1:" + text + std::string(1, '\0'); }
std::string Dword(DWORD value) { return "4:" + std::string(reinterpret_cast<const char*>(&value), sizeof value); }

void SetString(const std::string& product, const std::string& name, DWORD type, const std::string& bytes) {
    HKEY opened = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, UninstallKey(product).c_str(), 0, KEY_ALL_ACCESS, &opened),
              ERROR_SUCCESS);
    UniqueHkey key(opened);
    RegSetValueExA(key.get(), name.c_str(), 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                   static_cast<DWORD>(bytes.size()));
}

std::string LocalDate() {
    SYSTEMTIME now = {};
    GetLocalTime(&now);
    char text[16];
    std::snprintf(text, sizeof text, "%04u%02u%02u", now.wYear, now.wMonth, now.wDay);
    return text;
}

// The installed uninstaller through its confirmation, until its removal run
// has taken the registration and is closed.
void UninstallThroughBothRuns(SetupRun& run) {
    const std::string& product = run.settings().productName;
    TestProcess confirmation = TestProcess::Start(run.installDir() + "UnInstall.exe", "", run.installDir());
    ASSERT_TRUE(confirmation.started());
    HWND window = WaitForWindow(product, confirmation.id());
    ASSERT_NE(window, nullptr);
    Click(WaitForControl(window, uninstall_id::Yes));
    confirmation.WaitForExit(10000);
    HWND removal = nullptr;
    ASSERT_TRUE(WaitUntil([&] {
        for (HWND candidate : TopWindows(0)) {
            if (WindowTitle(candidate) == product && FindControl(candidate, uninstall_id::ProgressList) != nullptr) {
                removal = candidate;
                return true;
            }
        }
        return false;
    }, 20000));
    HWND close = WaitForControl(removal, uninstall_id::CloseButton);
    ASSERT_TRUE(WaitUntil([&] { return IsEnabled(close); }, 40000));
    EXPECT_TRUE(Registration(product).empty()) << "the key goes with everything in it";
    Click(close);
    EXPECT_TRUE(WaitUntil([&] { return !IsWindow(removal); }, 20000));
}

TEST(SetupRegistration, SettingsWithTheBlockGiveTheWholeEntryWhichGoesWithTheUninstaller) {
    SetupRun run("install-entry", DetailedProduct("Install Entry"));
    const std::string app(5000, 'a');
    run.Pack(1, {{"app.exe", app}, {"readme.txt", "read me"}});
    const std::string dayBefore = LocalDate();
    run.StartInstalling();
    ASSERT_TRUE(run.WaitForInstalled());
    run.Finish();
    const std::string dayAfter = LocalDate();

    const std::string dir = run.installDir();
    const std::string uninstallString = "\"" + dir + "UnInstall.EXE\"";
    const std::uint64_t bytes = app.size() + 7 + FileText(ProgramPath("UnInstall.exe")).size();
    std::map<std::string, std::string> values = Registration("Install Entry");
    const std::string date = values["InstallDate"];
    EXPECT_TRUE(date == Sz(dayBefore) || date == Sz(dayAfter)) << date;
    values.erase("InstallDate");
    EXPECT_EQ(values, (std::map<std::string, std::string>{
                          {"(key)", ""},
                          {"DisplayName", Sz("Install Entry")},
                          {"UninstallString", Sz(uninstallString)},
                          {"DisplayVersion", Sz("2.5.1")},
                          {"Publisher", Sz("Example Works")},
                          {"URLInfoAbout", Sz("https://example.org/")},
                          {"HelpLink", Sz("https://example.org/help")},
                          {"DisplayIcon", Sz(dir + "app.exe,0")},
                          {"Comments", Sz("Shows sample files.")},
                          {"InstallLocation", Sz(dir)},
                          {"EstimatedSize", Dword(static_cast<DWORD>((bytes + 1023) / 1024))},
                          {"NoModify", Dword(1)},
                          {"NoRepair", Dword(1)},
                          {"QuietUninstallString", Sz(uninstallString + " /mode:silent")},
                      }));
    UninstallThroughBothRuns(run);
}

// An earlier registration with values of its own, some under the names of
// the whole entry: the installation writes the entry, the cancel after it
// puts the key back exactly, the values it did not hold gone again.
TEST(SetupRegistration, ACancelAfterTheWholeEntryPutsTheEarlierKeyBackExactly) {
    const std::string product = "Install Entry Cancel";
    SetupRun run("install-entry-cancel", DetailedProduct(product));
    Register(product, "\"C:\\Elsewhere\\UnInstall.EXE\"");
    SetString(product, "DisplayVersion", REG_SZ, std::string("1.0", 4));
    SetString(product, "EstimatedSize", REG_SZ, std::string("big", 4));
    SetString(product, "Contact", REG_SZ, std::string("someone", 8));
    const auto before = Registration(product);
    run.Pack(1, {{"app.exe", "MZ app"}});

    run.StartInstalling();
    ASSERT_TRUE(run.WaitForInstalled());
    ASSERT_EQ(Registration(product)["Publisher"], Sz("Example Works"));
    Close(run.window());
    run.ExpectMessage("EN stop?", IDYES, {IDYES, IDNO});
    EXPECT_EQ(run.process().WaitForExit(), 0);
    EXPECT_EQ(Registration(product), before);
}

// The Setup.exe of before the block (tests/data/earlier-setup, made by
// scripts/earlier-setup) on a Settings file with it, after the integrity
// record and without one: it installs as ever and registers its two values.
TEST(SetupRegistration, ASetupOfBeforeTheBlockInstallsFromSettingsWithItAsEver) {
    for (const bool integrity : {false, true}) {
        SCOPED_TRACE(integrity ? "after the integrity record" : "without the integrity record");
        const std::string product = "Install Earlier Setup";
        SetupRun run("install-earlier-setup", DetailedProduct(product));
        run.UseSetupProgram(TestProgramPath("EarlierSetup.exe"));
        const FileSpec app{"app.exe", "MZ app", May2010};
        run.Pack(1, {app});
        if (integrity) {
            Win32FilePort files;
            PackIntegrity pack;
            ASSERT_TRUE(MeasurePack(files, run.PackPath(1), 1, pack));
            run.settings().hasPackIntegrity = true;
            run.settings().packIntegrity = {pack};
        }
        run.StartInstalling();
        ASSERT_TRUE(run.WaitForInstalled());
        run.Finish();
        ExpectFile(run.installDir() + "app.exe", app);
        EXPECT_EQ(Registration(product),
                  (std::map<std::string, std::string>{{"(key)", ""},
                                                      {"DisplayName", Sz(product)},
                                                      {"UninstallString", Sz("\"" + run.installDir() + "UnInstall.EXE\"")}}));
    }
}

}  // namespace
}  // namespace suite
