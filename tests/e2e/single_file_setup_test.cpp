// A setup as one file: the demo product built by setupbuild as a single
// Setup.exe, which carries its items in its own image. It installs and is
// removed as the folder is, whatever lies beside it and from a read-only
// folder; a copy cut short or changed anywhere is refused before any window
// with nothing changed; and while it runs nobody can write it.

#include <windows.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "common/install_journal.h"
#include "common/log_digest.h"
#include "common/uninstall_log.h"
#include "common/win32/unique_handle.h"
#include "common/win32/win32_file_system.h"
#include "common/win32/win32_system.h"
#include "container/single_file_directory.h"
#include "setup/wizard_pages.h"
#include "tests/support/machine_state.h"
#include "tests/support/memory_byte_source.h"
#include "tests/support/test_files.h"
#include "tests/support/user_driver.h"

namespace suite {
namespace {

using namespace driver;
using Tree = std::map<std::string, std::string>;

constexpr DWORD RunTimeoutMs = 60000;
constexpr const char* Product = "Sample Viewer";

// The folder of the source tree that holds the demo product, as Wine names
// the Linux root: drive Z.
std::string ExamplesFolder() {
    std::string path = std::string("Z:") + SUITE_SOURCE_DIR + "/examples/sample-product/";
    for (char& c : path) {
        if (c == '/') c = '\\';
    }
    return path;
}

// The items of a single file as its directory gives them.
std::vector<SingleFileItem> ItemsOf(const std::string& bytes) {
    test::MemoryByteSource memory(bytes);
    return ReadSingleFileDirectory(memory).items;
}

bool WriteAll(const std::string& path, const std::string& bytes) {
    return WriteBytes(path, std::vector<unsigned char>(bytes.begin(), bytes.end()));
}

// One last-write time for both, so that the folder's uninstaller and the
// single file, whose date its copy takes, compare alike.
void SetWriteTime(const std::string& path) {
    UniqueFile file(CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(file) << path;
    FILETIME time = {0x1C2E8000, 0x01D7A2B3};   // a whole second in 2021
    ASSERT_TRUE(SetFileTime(file.get(), nullptr, nullptr, &time));
}

long RunProgram(const std::string& program, const std::string& arguments, const std::string& folder) {
    TestProcess process = TestProcess::Start(program, arguments, folder);
    EXPECT_TRUE(process.started()) << program;
    return process.WaitForExit(RunTimeoutMs);
}

// What an installation of the demo left: its files with dates, attributes
// and bytes (the log's date aside: it is written at the installation's
// time), the targets of its shortcuts, its registration and its log's
// digest.
struct Installed {
    Tree files;
    Tree shortcuts;
    std::map<std::string, std::string> registration;
    std::map<std::string, std::string> logDigest;
};

// The keys whose values differ, or that only one side has.
std::vector<std::string> Differences(const Tree& a, const Tree& b) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : a) {
        const auto other = b.find(key);
        if (other == b.end() || other->second != value) keys.push_back(key);
    }
    for (const auto& entry : b) {
        if (a.count(entry.first) == 0) keys.push_back(entry.first);
    }
    return keys;
}

// The demo, built once from its script into a setup folder and into a
// single file; each test's own copies go in a fresh folder.
class SingleFileSetup : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        built_ = new std::string(FreshFolder("single-file-demo"));
        std::string output;
        const std::string script = "build \"" + ExamplesFolder() + "setup.toml\" -q -o ";
        ASSERT_EQ(RunSetupBuild(script + "folder", *built_, output), 0) << output;
        ASSERT_EQ(RunSetupBuild(script + "single.exe --single-file", *built_, output), 0) << output;
    }
    static void TearDownTestSuite() {
        DeleteTree(*built_);
        delete built_;
        built_ = nullptr;
    }

    void SetUp() override {
        ASSERT_TRUE(FileExists(Folder() + "Setup.exe")) << "the demo was not built";
        work_ = FreshFolder(std::string("single-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        installDir_ = work_ + "Installed\\";
        Clean();
    }
    void TearDown() override {
        Clean();
        const std::string readOnly = work_ + "readonly";
        if (FolderExists(readOnly) && StartUnixChmod("-R u+w", readOnly)) {
            WaitUntil([&] { return (GetFileAttributesA(readOnly.c_str()) & FILE_ATTRIBUTE_READONLY) == 0; });
        }
        DeleteTree(work_);
    }

    static std::string Folder() { return *built_ + "folder\\"; }
    static std::string SingleFile() { return FileText(*built_ + "single.exe"); }
    // A copy of the single file in folder (made), as Setup.exe.
    std::string CopySingleFile(const std::string& folder) const {
        CreateDirectoryA(folder.c_str(), nullptr);
        const std::string path = folder + "Setup.exe";
        EXPECT_TRUE(WriteAll(path, SingleFile()));
        return path;
    }

    std::string GroupFolder() const { return SpecialFolder(2) + Product + "\\"; }
    std::string DesktopLink() const { return SpecialFolder(0) + Product + ".LNK"; }
    void Clean() const {
        DeleteTree(GroupFolder());
        DeleteFileA(DesktopLink().c_str());
        RegDeleteKeyA(HKEY_LOCAL_MACHINE, (std::string(UninstallKeyPrefix) + Product).c_str());
    }

    // Whether the product left anything: its folder, shortcuts, registration
    // and the journal of an installation.
    bool NothingInstalled() const {
        return !FolderExists(installDir_) && !FolderExists(GroupFolder()) && !FileExists(DesktopLink()) &&
               KeyValues(std::string(UninstallKeyPrefix) + Product).empty() &&
               KeyValues(InstallJournalKeyPath(Product)).empty();
    }

    Installed WhatIsInstalled() const {
        Installed installed;
        installed.files = Snapshot(installDir_);
        const std::string log = installDir_ + "UnInstall.inf";
        installed.files[log] = FileText(log);
        // A link names its target, and the times of the folders on the way,
        // which the installation changes.
        Tree links = Snapshot(GroupFolder());
        links[DesktopLink()] = FileText(DesktopLink());
        for (const auto& [path, bytes] : links) {
            const std::size_t target = bytes.find(installDir_);
            installed.shortcuts[path] =
                target == std::string::npos ? "no target" : bytes.substr(target, bytes.find('\0', target) - target);
        }
        installed.registration = KeyValues(std::string(UninstallKeyPrefix) + Product);
        Win32FileSystemPort files;
        const std::string logKey = LogDigestKeyPath(CanonicalFilePath(files.FinalPath(log), files.FullLongPath(log)));
        installed.logDigest = KeyValues(logKey);
        return installed;
    }

    // The demo installed silently from the Setup.exe at setup, run in its
    // folder; what it installed, then removed silently again.
    Installed InstallAndRemove(const std::string& setup) {
        Installed installed;
        const std::string folder = setup.substr(0, setup.rfind('\\') + 1);
        EXPECT_EQ(RunProgram(setup, "/mode:silent /dir:" + installDir_, folder), 0) << setup;
        installed = WhatIsInstalled();
        EXPECT_EQ(RunProgram(installDir_ + "UnInstall.exe", "/mode:silent", work_), 0) << setup;
        EXPECT_TRUE(WaitUntil([&] { return NothingInstalled(); })) << "the removal left something: " << setup;
        return installed;
    }

    static std::string* built_;
    std::string work_;
    std::string installDir_;
};

std::string* SingleFileSetup::built_ = nullptr;

// From the folder and from one file of the same build: the same files with
// their dates and attributes, shortcuts, registration, log and digest, the
// uninstaller byte for byte, and the same removal. The single file lies in a
// read-only folder beside files of the items' names, which it never reads.
TEST_F(SingleFileSetup, TheDemoInstallsAndIsRemovedAsFromItsFolder) {
    SetWriteTime(Folder() + "UnInstall.exe");
    const Installed fromFolder = InstallAndRemove(Folder() + "Setup.exe");
    ASSERT_FALSE(fromFolder.files.empty());
    EXPECT_EQ(FileText(installDir_ + "UnInstall.exe"), "(missing)");

    const std::string readOnly = work_ + "readonly\\";
    const std::string single = CopySingleFile(readOnly);
    SetWriteTime(single);
    ASSERT_TRUE(WriteAll(readOnly + "Settings", "planted"));
    ASSERT_TRUE(WriteAll(readOnly + "1", "planted"));
    ASSERT_TRUE(WriteAll(readOnly + "UnInstall.exe", "MZ planted"));
    ASSERT_TRUE(StartUnixChmod("0444", single));
    ASSERT_TRUE(WaitUntil([&] { return (GetFileAttributesA(single.c_str()) & FILE_ATTRIBUTE_READONLY) != 0; }));
    ASSERT_TRUE(StartUnixChmod("0555", readOnly));
    ASSERT_TRUE(WaitUntil([&] { return (GetFileAttributesA(readOnly.c_str()) & FILE_ATTRIBUTE_READONLY) != 0; }));

    const Installed fromSingleFile = InstallAndRemove(single);
    EXPECT_EQ(Differences(fromSingleFile.files, fromFolder.files), std::vector<std::string>{});
    EXPECT_EQ(fromSingleFile.shortcuts, fromFolder.shortcuts);
    EXPECT_EQ(fromFolder.shortcuts.size(), 3u) << "the viewer in the group and on the desktop, the uninstaller";
    EXPECT_EQ(fromSingleFile.registration, fromFolder.registration);
    EXPECT_EQ(fromSingleFile.logDigest, fromFolder.logDigest);
    EXPECT_FALSE(fromSingleFile.logDigest.empty());
    const auto uninstaller = fromSingleFile.files.find(installDir_ + "UnInstall.exe");
    ASSERT_NE(uninstaller, fromSingleFile.files.end());
    EXPECT_NE(uninstaller->second.find(FileText(ProgramPath("UnInstall.exe"))), std::string::npos)
        << "the installed uninstaller is the build's, byte for byte";
}

// Cut short at several places, or one byte changed in each item, in the
// directory and in its trailer: the fatal error naming the file, before any
// window and with nothing installed; under a mode the log says so, and the
// exit code is 3.
TEST_F(SingleFileSetup, ACopyCutShortOrChangedIsRefusedBeforeAnyWindowChangingNothing) {
    const std::string file = SingleFile();
    const std::vector<SingleFileItem> items = ItemsOf(file);
    ASSERT_EQ(items.size(), 5u) << "Settings, two packs, Logo.bmp, UnInstall.exe";
    const std::size_t directoryAt = static_cast<std::size_t>(items.back().offset + items.back().length);
    std::vector<std::pair<std::string, std::string>> copies;
    for (const SingleFileItem& item : items) {
        const auto middle = static_cast<std::size_t>(item.offset + item.length / 2);
        copies.emplace_back("cut in " + item.name, file.substr(0, middle));
        std::string changed = file;
        changed[middle] = static_cast<char>(changed[middle] ^ 0x01);
        copies.emplace_back("changed in " + item.name, changed);
    }
    for (const std::size_t at : {directoryAt + 10, file.size() - 20, file.size() - 1}) {
        std::string changed = file;
        changed[at] = static_cast<char>(changed[at] ^ 0x01);
        copies.emplace_back("changed in the directory at " + std::to_string(at), changed);
    }
    copies.emplace_back("cut in the directory", file.substr(0, directoryAt + 10));
    copies.emplace_back("cut by one byte", file.substr(0, file.size() - 1));

    const std::string folder = work_ + "damaged\\";
    CreateDirectoryA(folder.c_str(), nullptr);
    const std::string setup = folder + "Setup.exe";
    for (const auto& [what, bytes] : copies) {
        SCOPED_TRACE(what);
        ASSERT_TRUE(WriteAll(setup, bytes));
        TestProcess process = TestProcess::Start(setup, "", folder);
        ASSERT_TRUE(process.started());
        MessageBoxView box;
        ASSERT_TRUE(WaitForMessageBox(box, process.id()));
        EXPECT_EQ(box.title, "INSTALL");
        EXPECT_EQ(box.text, "Fatal Error!\nCorrupted file\n" + setup + "\nInstall aborted.");
        EXPECT_EQ(TopWindows(process.id()).size(), 1u) << "only the message box is shown";
        ASSERT_TRUE(AnswerMessageBox(box, IDOK));
        EXPECT_EQ(process.WaitForExit(), 0);
        EXPECT_TRUE(NothingInstalled());
    }

    const std::string log = work_ + "silent.log";
    ASSERT_TRUE(WriteAll(setup, copies.front().second));
    EXPECT_EQ(RunProgram(setup, "/mode:silent /dir:" + installDir_ + " /log:" + log, folder), 3);
    const std::string text = FileText(log);
    EXPECT_NE(text.find("message (INSTALL): Fatal Error! | Corrupted file | " + setup + " | Install aborted."),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("exit code: 3"), std::string::npos) << text;
    EXPECT_TRUE(NothingInstalled());
}

// The running single file holds its image: no other process may open it
// for writing, delete or rename it until Setup ends. Its wizard's banner is
// the image's Logo.bmp, drawn from its bytes.
class SingleFileWizard : public SingleFileSetup {};

TEST_F(SingleFileWizard, TheRunningSetupCannotBeWrittenAndShowsTheBannerFromItsImage) {
    const std::string setup = CopySingleFile(work_ + "running\\");
    TestProcess process = TestProcess::Start(setup, "", work_ + "running\\");
    ASSERT_TRUE(process.started());
    HWND window = WaitForWindow(Product, process.id());
    ASSERT_NE(window, nullptr);

    UniqueFile writer(CreateFileA(setup.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    const DWORD writeError = GetLastError();
    EXPECT_FALSE(writer) << "a second process opened the running Setup.exe for writing";
    EXPECT_EQ(writeError, static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_FALSE(DeleteFileA(setup.c_str()));
    EXPECT_FALSE(MoveFileA(setup.c_str(), (setup + ".moved").c_str()));
    // Readers are let in, as they are to any program that runs.
    UniqueFile reader(CreateFileA(setup.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    EXPECT_TRUE(reader);

    // The banner's colour at a point, from the demo logo's bottom-up rows of
    // 8-bit colour numbers and its colour table after the 40-byte header.
    const std::string logo = FileText(Folder() + "Logo.bmp");
    ASSERT_EQ(logo.size(), 1078u + 592u * 60u) << "the demo's logo is 590 x 60 at 8 bits";
    const auto byteAt = [&](std::size_t at) { return static_cast<unsigned char>(logo[at]); };
    const std::size_t entry = 54 + 4u * byteAt(1078 + (60 - 1 - 15) * 592 + 20);
    const COLORREF colour = RGB(byteAt(entry + 2), byteAt(entry + 1), byteAt(entry));
    EXPECT_TRUE(WaitUntil([&] { return ClientPixel(window, 5 + 20, 5 + 15) == colour; }, 5000))
        << std::hex << ClientPixel(window, 5 + 20, 5 + 15) << " instead of " << colour;

    Close(window);
    MessageBoxView box;
    ASSERT_TRUE(WaitForMessageBox(box, process.id()));
    ASSERT_TRUE(AnswerMessageBox(box, IDYES));
    EXPECT_EQ(process.WaitForExit(), 0);
    reader.reset();
    UniqueFile afterwards(CreateFileA(setup.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
    EXPECT_TRUE(afterwards) << "writable again once Setup has ended";
}

// A single file signed by setupbuild's --sign, made and verified with
// osslsigncode by the signing test that runs this one
// (setupbuild_signing.sh): it installs, and the installation's UnInstall.exe
// is the signed one it carries, byte for byte.
TEST(SignedSingleFile, ASignedSingleFileInstallsWithItsSignedUninstaller) {
    char path[MAX_PATH] = {};
    if (GetEnvironmentVariableA("SUITE_SIGNED_SINGLE_FILE", path, sizeof path) == 0)
        GTEST_SKIP() << "run by the signing test, which makes the signed single file";
    const std::string product = "Signed Viewer";
    const std::string work = FreshFolder("single-signed");
    const std::string installDir = work + "Installed\\";
    const std::string file = FileText(path);
    std::string inner;
    for (const SingleFileItem& item : ItemsOf(file)) {
        if (item.name != "UnInstall.exe") continue;
        inner = file.substr(static_cast<std::size_t>(item.offset), static_cast<std::size_t>(item.length));
    }
    ASSERT_FALSE(inner.empty()) << "the signed file's directory is not found before its signature";
    EXPECT_EQ(RunProgram(path, "/mode:silent /dir:" + installDir, work), 0);
    EXPECT_EQ(FileText(installDir + "viewer.txt"), "signed product");
    EXPECT_EQ(FileText(installDir + "UnInstall.exe"), inner);
    EXPECT_NE(inner, FileText(ProgramPath("UnInstall.exe"))) << "the carried uninstaller is not signed";
    EXPECT_EQ(RunProgram(installDir + "UnInstall.exe", "/mode:silent", work), 0);
    EXPECT_TRUE(WaitUntil([&] { return !FolderExists(installDir); }));
    DeleteTree(SpecialFolder(2) + product + "\\");
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, (std::string(UninstallKeyPrefix) + product).c_str());
    DeleteTree(work);
}

}  // namespace
}  // namespace suite
