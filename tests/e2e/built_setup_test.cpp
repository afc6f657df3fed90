// Setups made by the real setupbuild.exe from a script, installed by the real
// Setup.exe: the installed files are those the script's include and exclude
// patterns choose, the pages show the script's texts in a language outside
// code page 1252, and the log, shortcuts and registration are what the
// script says. The dump of the built folder builds the same bytes again, and
// the starter script of `init` builds a setup that installs.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/uninstall_log.h"
#include "common/win32/unique_handle.h"
#include "common/win32/win32_file_system.h"
#include "common/win32/win32_system.h"
#include "setup/wizard_pages.h"
#include "tests/support/test_files.h"
#include "tests/support/user_driver.h"

namespace suite {
namespace {

using namespace driver;
using namespace wizard_id;

constexpr DWORD InstallTimeoutMs = 60000;

// Cyrillic letters of UTF-8 text as code page 1251 has them; other
// characters must be ASCII.
std::string Cp1251(const std::string& utf8) {
    // Works for the letters U+0410 to U+044F, which code page 1251 keeps in the same order at 0xC0
    // to 0xFF. Any other character above ASCII would give a wrong byte.
    std::string out;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            out += static_cast<char>(c);
            continue;
        }
        // A two-byte sequence carries five bits in its first byte and six in its second; ++i
        // consumes the second. For 0xD0 0x9F this is (0x10 << 6) | 0x1F = 0x41F, which becomes
        // 0xC0 + 0x0F = 0xCF.
        const unsigned cp = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(utf8[++i]) & 0x3Fu);
        out += static_cast<char>(0xC0 + (cp - 0x410));
    }
    return out;
}

// A 590 x 60 banner of one colour.
std::vector<unsigned char> Banner590x60() {
    // Bitmap rows are padded to a multiple of four bytes: 590 * 3 = 1770 becomes 1772, so the file
    // has 54 + 1772 * 60 = 106374 bytes.
    const int width = 590, height = 60, rowBytes = (width * 3 + 3) & ~3;
    std::vector<unsigned char> bytes(54 + static_cast<std::size_t>(rowBytes * height), 0x80);
    // Writes the lowest count bytes of value, least significant first, as the bitmap headers need
    // them: 590 is stored as 4E 02 00 00.
    auto put = [&](std::size_t at, std::uint32_t value, int count) {
        for (int i = 0; i < count; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<unsigned char>(value >> (8 * i));
    };
    // The constructor filled the header with the pixel value too. Clearing it gives the fields not
    // set below, such as the compression, the value 0, which means plain uncompressed pixels.
    for (std::size_t i = 0; i < 54; ++i) bytes[i] = 0;
    bytes[0] = 'B';
    bytes[1] = 'M';
    // File size, offset of the pixels and size of the info header, then width, height, one plane
    // and 24 bits per pixel. The offset 54 is the 14-byte file header plus the 40-byte info
    // header.
    put(2, static_cast<std::uint32_t>(bytes.size()), 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, width, 4);
    put(22, height, 4);
    put(26, 1, 2);
    put(28, 24, 2);
    return bytes;
}

// A setup folder built from a script, installed into a fresh folder; what it
// leaves on the machine is removed at the end.
class BuiltSetup : public ::testing::Test {
protected:
    void SetUp() override {
        // The test's name is part of the folder's name, so the tests of this fixture do not share
        // files.
        work_ = FreshFolder(std::string("built-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        installDir_ = work_ + "Installed\\";
    }
    void TearDown() override {
        // A test that stopped at a failed check can leave the wizard running. It must end before
        // the tree is deleted, because Windows does not delete the file of a running program.
        setup_.Kill();
        DeleteTree(work_);
        DeleteTree(SpecialFolder(2) + product_ + "\\");
        for (const std::string& link : desktopLinks_) DeleteFileA((SpecialFolder(0) + link).c_str());
        RegDeleteKeyA(HKEY_LOCAL_MACHINE, (std::string(UninstallKeyPrefix) + product_).c_str());
    }

    void MakeFile(const std::string& name, const std::string& text) {
        const std::string path = work_ + name;
        // Creates each folder between work_ and the file, outermost first: for
        // payload\program\lib\core.dat these are payload, payload\program and payload\program\lib.
        // The result is ignored because the folder often exists from an earlier file.
        for (std::size_t at = path.find('\\', work_.size()); at != std::string::npos; at = path.find('\\', at + 1))
            CreateDirectoryA(path.substr(0, at).c_str(), nullptr);
        ASSERT_TRUE(WriteText(path, text));
    }

    // Relative paths in the arguments are meant from work_, the folder the tool is started in. The
    // tool's output becomes the failure message.
    void Build(const std::string& arguments) {
        std::string output;
        ASSERT_EQ(RunSetupBuild(arguments, work_, output), 0) << output;
    }

    HWND Control(int id) const { return FindControl(window_, id); }
    // Waits first because a click on a disabled button would do nothing. The same control leads on
    // from every page, also where its caption is Install or Finish.
    void ClickNext() const {
        HWND next = Control(Next);
        ASSERT_TRUE(WaitUntil([&] { return IsEnabled(next); }));
        Click(next);
    }

    // Needs product_ to be set, since the window is found by that title; the process id keeps
    // another program's window of the same title out. The folder must end with a backslash.
    void StartSetup(const std::string& folder) {
        setup_ = TestProcess::Start(folder + "Setup.exe", "", folder);
        ASSERT_TRUE(setup_.started());
        window_ = WaitForWindow(product_, setup_.id());
        ASSERT_NE(window_, nullptr);
    }

    // A setup of one language from its start: the introduction, then the
    // directory page on, as below, without the desktop shortcut.
    void InstallFromTheStart(const std::string& folder) {
        ASSERT_NO_FATAL_FAILURE(StartSetup(folder));
        ASSERT_TRUE(WaitUntil([&] { return IsShown(Control(IntroBox)); }));
        ClickNext();
        InstallFromDirectoryPage(false);
    }

    // From the directory page: the folder typed in, then Next and, on the
    // shortcut page, the desktop box as given and Install.
    void InstallFromDirectoryPage(bool desktop) {
        ASSERT_TRUE(WaitUntil([&] { return IsShown(Control(DirectoryField)); }));
        SetEditText(Control(DirectoryField), installDir_);
        ClickNext();
        ASSERT_TRUE(WaitUntil([&] { return IsShown(Control(DesktopBox)); }));
        HWND box = Control(DesktopBox);
        // A click toggles the box, so it is clicked only when its state differs from the wanted
        // one.
        if (IsChecked(box) != desktop) {
            Click(box);
            ASSERT_TRUE(WaitUntil([&] { return IsChecked(box) == desktop; }));
        }
        ClickNext();
        ASSERT_TRUE(WaitUntil([&] { return IsShown(Control(ProgressList)); }));
        // An enabled Next alone would prove nothing, as it was enabled when it was clicked a
        // moment ago; together with a disabled Back it marks the end of the installation. Copying
        // gets the long timeout.
        ASSERT_TRUE(WaitUntil([&] { return !IsEnabled(Control(Back)) && IsEnabled(Control(Next)); }, InstallTimeoutMs));
        ClickNext();
        ASSERT_TRUE(WaitUntil([&] { return IsShown(Control(FinishBox)); }));
        ClickNext();
        EXPECT_EQ(setup_.WaitForExit(InstallTimeoutMs), 0);
    }

    std::string work_;
    // Lies inside work_, so deleting that tree also removes the installed files.
    std::string installDir_;
    // The product's name as the script gives it. It is also the wizard's title, the name of the
    // program group's folder and the last part of the uninstall key.
    std::string product_;
    // File names of links a test expects on the desktop, without the folder; TearDown deletes them
    // there.
    std::vector<std::string> desktopLinks_;
    TestProcess setup_;
    HWND window_ = nullptr;
};

// The raw string passes each double backslash on to the script, where it stands for one. Russian
// names English as its base and leaves some texts out, so the log must show English for those.
// Both components have an exclude pattern that overlaps their include patterns.
const char* const Script = u8R"([product]
name = "Built Viewer"
install_directory = "%ProgramFiles%\\${PRODUCT}\\"
logo = "logo.bmp"
desktop = false

[programs]
before_uninstall = "%Install%\\app.exe"
before_uninstall_parameters = "/remove"

[languages]
use = ["English", "Russian"]
default = "English"

[language.English]
intro = "Welcome to ${PRODUCT}."

[language.Russian]
base = "English"
code_page = 1251
intro = "Добро пожаловать!"
directory_label = "Папка установки:"
next = "Далее >"
install = "Установить"
uninstall_confirm = "Удалить %1?"

[[component]]
name = { English = "Program", Russian = "Программа" }
source = "payload/program"
include = ["*.exe", "lib/**"]
exclude = ["lib/*.pdb"]
destination = "%Install%\\"
changeable = false

[[component]]
name = { English = "Documentation", Russian = "Документация" }
source = "payload/docs"
include = ["**/*.txt"]
exclude = ["drafts/**"]
destination = "%Install%\\docs\\"

[[program_group]]
name = "${PRODUCT}"
target = "%Install%\\app.exe"

[[desktop]]
name = { English = "Viewer", Russian = "Просмотр" }
target = "%Install%\\app.exe"
)";

TEST_F(BuiltSetup, ScriptWithTwoLanguagesComponentsShortcutsAndLogoInstallsWhatItSays) {
    product_ = "Built Viewer";
    // The wizard is run in Russian, so the link gets the Russian name, in the bytes of code page
    // 1251.
    desktopLinks_ = {Cp1251(u8"Просмотр") + ".LNK"};
    MakeFile("setup.toml", Script);
    ASSERT_TRUE(WriteBytes(work_ + "logo.bmp", Banner590x60()));
    MakeFile("payload\\program\\app.exe", "MZ the viewer");
    MakeFile("payload\\program\\tool.dll", "left out: no pattern takes it");
    MakeFile("payload\\program\\lib\\core.dat", "core data");
    MakeFile("payload\\program\\lib\\core.pdb", "left out by exclude");
    MakeFile("payload\\docs\\guide.txt", "the guide");
    MakeFile("payload\\docs\\more\\faq.txt", "questions");
    MakeFile("payload\\docs\\caf\xe9.txt", "an accented name");   // in the system's code page
    MakeFile("payload\\docs\\more\\pic.png", "left out: not a .txt");
    MakeFile("payload\\docs\\drafts\\todo.txt", "left out by exclude");
    Build("build setup.toml -o out -q");
    const std::string out = work_ + "out\\";
    for (const char* name : {"Settings", "1", "2", "Logo.bmp", "Setup.exe", "UnInstall.exe"})
        EXPECT_TRUE(FileExists(out + name)) << name;
    // Without signing, the uninstaller in the setup is an exact copy of the program; SignedSetup
    // checks the opposite case.
    EXPECT_EQ(FileText(out + "UnInstall.exe"), FileText(ProgramPath("UnInstall.exe")));

    StartSetup(out);
    RECT banner = {};
    GetWindowRect(Control(wizard_id::Banner), &banner);
    EXPECT_EQ(banner.right - banner.left, 590);
    EXPECT_EQ(banner.bottom - banner.top, 60);
    ASSERT_TRUE(WaitUntil([&] { return IsShown(Control(LanguageList)); }));
    EXPECT_EQ(ComboLines(Control(LanguageList)), (std::vector<std::string>{"English", "Russian"}));
    // Index 1 is Russian. The choice takes effect with the click on Next, which rewrites the
    // texts, so the captions are compared only after it.
    SelectComboItem(Control(LanguageList), 1);
    ClickNext();
    ASSERT_TRUE(WaitUntil([&] { return IsShown(Control(IntroBox)); }));
    EXPECT_EQ(WindowText(Control(Next)), Cp1251(u8"Далее >"));
    ClickNext();
    ASSERT_TRUE(WaitUntil([&] { return IsShown(Control(DirectoryLabel)); }));
    EXPECT_EQ(WindowText(Control(DirectoryLabel)), Cp1251(u8"Папка установки:"));
    EXPECT_EQ(WindowText(Control(FirstComponentBox)), Cp1251(u8"Программа"));
    EXPECT_EQ(WindowText(Control(FirstComponentBox + 1)), Cp1251(u8"Документация"));
    // The script's changeable = false shows as a disabled box, while the second component can
    // still be switched off.
    EXPECT_FALSE(IsEnabled(Control(FirstComponentBox)));
    EXPECT_TRUE(IsEnabled(Control(FirstComponentBox + 1)));
    InstallFromDirectoryPage(true);

    const std::string dir = installDir_;
    EXPECT_EQ(FileText(dir + "app.exe"), "MZ the viewer");
    EXPECT_EQ(FileText(dir + "lib\\core.dat"), "core data");
    EXPECT_EQ(FileText(dir + "docs\\guide.txt"), "the guide");
    EXPECT_EQ(FileText(dir + "docs\\more\\faq.txt"), "questions");
    EXPECT_EQ(FileText(dir + "docs\\caf\xe9.txt"), "an accented name");
    for (const char* left : {"tool.dll", "lib\\core.pdb", "docs\\more\\pic.png", "docs\\drafts\\todo.txt"})
        EXPECT_FALSE(FileExists(dir + left)) << left;
    Win32FileSystemPort files;
    // The installed file keeps the date of the payload file through packing and unpacking.
    EXPECT_EQ(files.GetFileDate(dir + "app.exe"), files.GetFileDate(work_ + "payload\\program\\app.exe"));

    const std::string group = SpecialFolder(2) + product_ + "\\";
    EXPECT_TRUE(FileExists(group + "Built Viewer.LNK"));
    EXPECT_TRUE(FileExists(SpecialFolder(0) + desktopLinks_[0]));
    // The log's header: the product, the Russian texts, the uninstall program.
    const std::string log = FileText(dir + "UnInstall.inf");
    // Compares all that stands before the uninstall program and its parameter. If those two lines
    // were missing, find would give npos, the whole log would be compared and the check would
    // fail. The last two texts come from the English base.
    EXPECT_EQ(log.substr(0, log.find(dir + "app.exe\r\n/remove\r\n")),
              "Built Viewer\r\n" + Cp1251(u8"Удалить %1?") + "\r\nClose\r\nThis folder still contains files. Delete it anyway?\r\n");
    EXPECT_NE(log.find(dir + "docs\\more\\faq.txt\r\n"), std::string::npos);
    HKEY opened = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, (std::string(UninstallKeyPrefix) + product_).c_str(), 0, KEY_READ,
                            &opened),
              ERROR_SUCCESS);
    // Takes the key over at once, so that it is closed even when a later ASSERT leaves the test.
    UniqueHkey key(opened);
    char value[512] = {};
    DWORD size = sizeof value;
    ASSERT_EQ(RegQueryValueExA(key.get(), UninstallStringValue, nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(std::string(value), "\"" + dir + "UnInstall.EXE\"");

    // The dump builds the same Settings and packs again.
    Build("dump out -o dumped");
    Build("build dumped\\setup.toml -o rebuilt -q");
    // Compared byte for byte. Equal files show that the dumped script and payload lost nothing
    // that goes into a setup.
    for (const char* name : {"Settings", "1", "2", "Logo.bmp"})
        EXPECT_EQ(FileText(work_ + "rebuilt\\" + name), FileText(out + name)) << name;
}

TEST_F(BuiltSetup, StarterScriptOfInitBuildsASetupThatInstalls) {
    product_ = "MyTool";
    MakeFile("MyTool\\mytool.exe", "MZ tool");
    MakeFile("MyTool\\data\\table.csv", "a,b");
    Build("init MyTool");
    Build("build -q");
    const std::string out = work_ + "MyTool Setup\\";
    ASSERT_TRUE(FileExists(out + "Settings"));

    ASSERT_NO_FATAL_FAILURE(InstallFromTheStart(out));
    EXPECT_EQ(FileText(installDir_ + "mytool.exe"), "MZ tool");
    EXPECT_EQ(FileText(installDir_ + "data\\table.csv"), "a,b");
    EXPECT_TRUE(FileExists(SpecialFolder(2) + "MyTool\\MyTool.LNK"));
    EXPECT_TRUE(FileExists(installDir_ + "UnInstall.inf"));
}

// init writes the script into the folder it scans, as a newcomer does: two
// builds there install the product's files only, and the program in a
// subfolder gets the shortcut.
TEST_F(BuiltSetup, StarterScriptInTheFolderItScansBuildsTwiceWithTheProductsFilesOnly) {
    product_ = "OwnTool";
    MakeFile("OwnTool\\bin\\owntool.exe", "MZ tool");
    MakeFile("OwnTool\\readme.txt", "read me");
    Build("init OwnTool -o OwnTool\\setup.toml");
    for (int run = 0; run < 2; ++run) Build("build OwnTool\\setup.toml -q");
    // The second build's pack, read back: the product's two files alone.
    Build("dump \"OwnTool\\OwnTool Setup\" -o dumped");
    const std::string dumped = work_ + "dumped\\files\\1\\";
    EXPECT_TRUE(FileExists(dumped + "readme.txt"));
    EXPECT_FALSE(FileExists(dumped + "setup.toml"));
    EXPECT_FALSE(FileExists(dumped + "OwnTool Setup\\Settings"));

    ASSERT_NO_FATAL_FAILURE(InstallFromTheStart(work_ + "OwnTool\\OwnTool Setup\\"));
    EXPECT_EQ(FileText(installDir_ + "bin\\owntool.exe"), "MZ tool");
    EXPECT_EQ(FileText(installDir_ + "readme.txt"), "read me");
    for (const char* left : {"setup.toml", "OwnTool Setup\\Settings", "OwnTool Setup\\1"})
        EXPECT_FALSE(FileExists(installDir_ + left)) << left;
    EXPECT_TRUE(FileExists(SpecialFolder(2) + "OwnTool\\OwnTool.LNK"));
}

// A setup signed by setupbuild's --sign, laid out by the signing test that
// runs this one (setupbuild_signing.sh): the signed Setup.exe installs, and
// the installation's UnInstall.exe is the signed copy byte for byte.
class SignedSetup : public BuiltSetup {};

TEST_F(SignedSetup, SignedSetupInstallsAndItsUninstallerStaysSigned) {
    char folder[MAX_PATH] = {};
    if (GetEnvironmentVariableA("SUITE_SIGNED_SETUP", folder, sizeof folder) == 0)
        GTEST_SKIP() << "run by the signing test, which makes the signed setup";
    std::string setupFolder = folder;
    if (setupFolder.back() != '\\') setupFolder += '\\';
    product_ = "Signed Viewer";
    ASSERT_NO_FATAL_FAILURE(InstallFromTheStart(setupFolder));
    EXPECT_EQ(FileText(installDir_ + "viewer.txt"), "signed product");
    const std::string installed = FileText(installDir_ + "UnInstall.exe");
    EXPECT_EQ(installed, FileText(setupFolder + "UnInstall.exe"));
    EXPECT_NE(installed, FileText(ProgramPath("UnInstall.exe"))) << "the setup's uninstaller is not signed";
}

}  // namespace
}  // namespace suite
