// The real UnInstall.exe under Wine, through its confirmation run and its
// removal run, on products laid out the way an installation leaves them:
// files and folders, the log, the registry entry and the uninstaller copy.

#include <windows.h>
#include <shlobj.h>
#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "common/log_digest.h"
#include "common/path_names.h"
#include "common/text.h"
#include "common/uninstall_log.h"
#include "common/win32/com_ptr.h"
#include "common/win32/folder_security.h"
#include "common/win32/unique_handle.h"
#include "common/win32/win32_file_port.h"
#include "common/win32/win32_file_system.h"
#include "common/win32/win32_registry.h"
#include "setup/wizard_pages.h"
#include "tests/support/test_files.h"
#include "tests/support/user_driver.h"
#include "tools/pack_writer.h"
#include "tools/settings_writer.h"
#include "uninstall/self_delete.h"
#include "uninstall/window_ids.h"

namespace suite {
namespace {

using namespace driver;

// Both registry helpers and Product::KeyPath append a backslash and the product name to this path,
// so one product is one subkey under HKEY_LOCAL_MACHINE. Two products with the same name would
// share a registration.
constexpr const char* UninstallListKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
constexpr const char* ShellFoldersKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";

// The trailing backslash belongs to the constant, because the suite setup appends the program name
// directly to it.
constexpr const char* WineAppDefaults = "Software\\Wine\\AppDefaults\\";
// The file names under which the tests start the uninstaller: the default base, the second product
// in a shared folder, and the copy without a log. A test that uses a further base name must add it
// here, or that program's windows stay managed and each one closed costs the wait described at
// SetUpTestSuite.
constexpr const char* UninstallerNames[] = {"UnInstall.exe", "UnInstall1.exe", "UnInstall7.exe"};


// ---- the system around the uninstaller ----

bool KeyExists(const std::string& path) {
    UniqueHkey key;
    // Any failure to open the key counts as absent, not just a key that does not exist. The handle
    // is closed when key leaves the scope.
    return RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, key.put()) == ERROR_SUCCESS;
}

// Creates the subkey or opens the one already there, and then overwrites both values. A second
// call for the same product therefore redirects its registration to another uninstaller, which the
// test of the log without a digest relies on.
void WriteRegistration(const std::string& productName, const std::string& uninstaller) {
    UniqueHkey key;
    HKEY created = nullptr;
    // An ASSERT in a helper leaves just the helper. The calling test records the failure but runs
    // on, so a product may be half laid when later checks fail.
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, (std::string(UninstallListKey) + "\\" + productName).c_str(), 0,
                              nullptr, 0, KEY_ALL_ACCESS, nullptr, &created, nullptr),
              ERROR_SUCCESS);
    // From here on the UniqueHkey owns the raw handle and closes it on return.
    key.reset(created);
    // The quotes keep a path with spaces together as one program name, as in the folder "Product
    // Dir" of the first test.
    const std::string command = "\"" + uninstaller + "\"";
    // A REG_SZ value is stored with its terminating zero, hence size() + 1 here and for the
    // command below.
    RegSetValueExA(key.get(), DisplayNameValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(productName.c_str()),
                   static_cast<DWORD>(productName.size() + 1));
    RegSetValueExA(key.get(), UninstallStringValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                   static_cast<DWORD>(command.size() + 1));
}

// The result is ignored on purpose of cleanup: after a successful removal the key is already gone,
// and TearDown calls this for each product regardless. RegDeleteKeyA deletes no key that still has
// subkeys, but WriteRegistration makes none.
void DeleteRegistration(const std::string& productName) {
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, (std::string(UninstallListKey) + "\\" + productName).c_str());
}

// The result ends in a backslash, unlike that of WindowsFolder further down, so a file name can be
// appended as it is.
std::string SystemFolder() {
    char buffer[MAX_PATH] = {};
    GetSystemDirectoryA(buffer, MAX_PATH);
    return std::string(buffer) + "\\";
}

// Every path below folder (files and folders, with their attributes), for
// comparing a tree before and after.
void ListTree(const std::string& folder, std::set<std::string>& paths) {
    WIN32_FIND_DATAA found;
    UniqueFind search(FindFirstFileA((folder + "*").c_str(), &found));
    // A folder that does not exist adds nothing, so Tree returns the same empty set for an absent
    // folder as for an empty one. TempFolderEmptiesSoon depends on that.
    if (!search) return;
    do {
        const std::string name = found.cFileName;
        if (name == "." || name == "..") continue;
        // Just the path goes into the set. Two trees compare equal even when a file's content
        // changed between them, which lets the test of refused logs rewrite the log for each case
        // and still compare with one earlier tree.
        paths.insert(folder + name);
        // A link or junction is listed as one path but not entered. Its target's files stay out of
        // the tree, and a link pointing back up cannot cause endless recursion.
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !(found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
            // The recursion needs the trailing backslash, because the search pattern is made by
            // appending "*" to the folder.
            ListTree(folder + name + "\\", paths);
        }
    } while (FindNextFileA(search.get(), &found));
}

std::set<std::string> Tree(const std::string& folder) {
    std::set<std::string> paths;
    ListTree(folder, paths);
    return paths;
}

// Holds a file open without any sharing, so that it cannot be deleted, and
// lets it go after a while (or when told) from a thread of its own.
class HeldFile {
public:
    // The file is held from construction on, while the clock starts with ReleaseLater. A test can
    // thus take hold of the file early and start the time when the removal window is up. Callers
    // check held() before going on.
    HeldFile(const std::string& path, DWORD holdMs) : holdMs_(holdMs) {
        // Share mode 0 makes each later open by another program fail, including the open that a
        // deletion needs, until this handle is closed.
        file_ = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        // A manual-reset event, not signalled at first. Once set it stays set, so it does not
        // matter whether ReleaseNow is called before or after the thread begins to wait.
        stop_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    }
    // The order matters: signal first so that the thread wakes at once, then wait for it, and
    // close the event last because the thread may still be waiting on it.
    ~HeldFile() {
        ReleaseNow();
        // A started thread closes the file itself. The destructor closes it only when no thread
        // was started, so that the handle is not closed twice.
        if (thread_ != nullptr) {
            WaitForSingleObject(thread_, INFINITE);
            CloseHandle(thread_);
        } else if (file_ != INVALID_HANDLE_VALUE) {
            CloseHandle(file_);
        }
        if (stop_ != nullptr) CloseHandle(stop_);
    }
    // Tells whether the file could be opened and the event created. It does not follow the
    // release: file_ keeps its value after the thread has closed the handle.
    bool held() const { return file_ != INVALID_HANDLE_VALUE && stop_ != nullptr; }
    // Starts the clock: the file is let go holdMs from now.
    void ReleaseLater() { thread_ = CreateThread(nullptr, 0, &HeldFile::Run, this, 0, nullptr); }
    // Only sets the event and returns. The file is closed a moment later by the thread, or by the
    // destructor if ReleaseLater was never called.
    void ReleaseNow() {
        if (stop_ != nullptr) SetEvent(stop_);
    }

private:
    // The thread's entry point gets the object as its argument. The object must outlive the
    // thread, which the wait in the destructor ensures.
    static DWORD WINAPI Run(LPVOID self) {
        auto* held = static_cast<HeldFile*>(self);
        // The result is not looked at, because both ends of the wait lead to the same step: the
        // time ran out, or the event was set earlier.
        WaitForSingleObject(held->stop_, held->holdMs_);
        CloseHandle(held->file_);
        return 0;
    }
    HANDLE file_ = INVALID_HANDLE_VALUE;
    HANDLE stop_ = nullptr;
    HANDLE thread_ = nullptr;
    DWORD holdMs_;
};


// StoreLogDigest needs a message port. This one swallows what it is told, so that laying a product
// cannot open a message box in the test program and wait for someone to answer it.
class NoMessages : public MessagePort {
public:
    void ShowMessage(const std::string&, const std::string&) override {}
};

// The paths the log's digest may be stored under, as both programs name
// them; the first is the one an installation stores it under.
std::vector<std::string> DigestPaths(const std::string& logPath) {
    Win32FilePort files;
    Win32FileSystemPort fileSystem;
    const std::unique_ptr<PortFile> log = files.OpenForReading(logPath);
    return LogDigestPaths(log.get(), fileSystem, logPath);
}

// The digest an installation stores for the log it wrote.
void StoreDigest(const std::string& logPath, const std::string& bytes) {
    Win32RegistryPort registry;
    NoMessages messages;
    ASSERT_TRUE(StoreLogDigest(registry, messages, DigestPaths(logPath).front(), bytes)) << logPath;
}

void DeleteDigest(const std::string& logPath) {
    Win32RegistryPort registry;
    DeleteLogDigest(registry, DigestPaths(logPath));
}

bool DigestExists(const std::string& logPath) {
    for (const std::string& path : DigestPaths(logPath)) {
        if (KeyExists(LogDigestKeyPath(path))) return true;
    }
    return false;
}

// A folder for a test's products outside every user profile: inside one
// (where the temporary folder lies), a folder line is removed only when it
// is empty, and these tests lay folders that still hold files.
std::string FreshProductRoot(const std::string& name) {
    // Fails when the folder exists already, which is no error here: CreateDirectoryA makes one
    // level per call, and the parent is shared by the tests.
    CreateDirectoryA("C:\\suite-uninstall", nullptr);
    const std::string folder = "C:\\suite-uninstall\\" + name + "\\";
    // Takes away what an interrupted earlier run may have left, so that the comparisons of trees
    // start from an empty folder.
    DeleteTree(folder);
    CreateDirectoryA(folder.c_str(), nullptr);
    return folder;
}

// ---- a product as an installation leaves it ----

struct Product {
    std::string folder;              // the installation folder, with a trailing backslash
    std::string base = "UnInstall";  // UnInstall, UnInstall1, ...
    // The log as it will be written. Lay adds the uninstaller and the log file to its files, so
    // expectations taken from it are complete only after Lay.
    UninstallLog log;
    std::vector<std::string> missingFiles;  // listed in the log but not made
    bool withDigest = true;                 // laid as this suite's installer leaves it

    // The log and the program share the base name, and the uninstaller finds its log by its own
    // name. Changing base therefore renames both and gives a second product in the same folder its
    // own pair.
    std::string Uninstaller() const { return folder + base + ".exe"; }
    std::string LogPath() const { return folder + base + ".inf"; }
    // Follows the name in the log, so a changed log.productName also changes the key that the
    // tests look at.
    std::string KeyPath() const { return std::string(UninstallListKey) + "\\" + log.productName; }
};

Product MakeProduct(const std::string& name, const std::string& folder) {
    Product product;
    product.folder = folder;
    product.log.productName = name;
    // The uninstaller puts the product's name in place of %1. The first test checks the finished
    // sentence in the confirmation window.
    product.log.confirmText = "Remove %1 from this computer?";
    product.log.closeText = "Close";
    product.log.folderQuestion = "This folder still holds files. Delete it?";
    product.log.askFoldersText = "Ask before deleting folders that still hold files";
    product.log.yesText = "Yes";
    product.log.noText = "No";
    return product;
}

// Creates the listed folders, the listed files (except missing ones), the
// uninstaller copy, the log and the registration.
void Lay(Product& product) {
    // The log lists folders from the inside out, the order in which they can be removed. Creating
    // them goes the other way: for bin\data, bin and the installation folder, the loop makes the
    // installation folder, then bin, then bin\data.
    for (auto it = product.log.folders.rbegin(); it != product.log.folders.rend(); ++it) {
        CreateDirectoryA(it->c_str(), nullptr);
    }
    // Needed for products whose log names no folders, such as the second one in a shared folder.
    // For the others the folder exists by now and the call changes nothing.
    CreateDirectoryA(product.folder.c_str(), nullptr);
    // The product itself is changed, so Lay must be called once per product. A second call would
    // list the uninstaller and the log twice.
    product.log.files.push_back(product.Uninstaller());
    product.log.files.push_back(product.LogPath());
    // The comparison goes by character code, so capitals come first: in one folder UnInstall.exe
    // stands before a.txt. The tests compare the progress lines in exactly this order.
    std::sort(product.log.files.begin(), product.log.files.end());
    for (const std::string& file : product.log.files) {
        // These two are listed in the log but are not dummy files: they are made below from the
        // real program and the formatted log.
        if (file == product.Uninstaller() || file == product.LogPath()) continue;
        // Files a test names here stay listed in the log without existing, either to see how the
        // removal reports them or because the test makes them itself in another way.
        if (std::find(product.missingFiles.begin(), product.missingFiles.end(), file) != product.missingFiles.end()) {
            continue;
        }
        ASSERT_TRUE(WriteText(file, "content of " + file)) << file;
    }
    // FALSE allows an existing copy to be overwritten.
    ASSERT_TRUE(CopyFileA(ProgramPath("UnInstall.exe").c_str(), product.Uninstaller().c_str(), FALSE));
    ASSERT_TRUE(WriteText(product.LogPath(), FormatUninstallLog(product.log)));
    // The digest must cover exactly the bytes written to the log in the line above. Without it the
    // product counts as one installed before digests existed.
    if (product.withDigest) StoreDigest(product.LogPath(), FormatUninstallLog(product.log));
    // The extension is in capitals here while the file on disk has small letters. The removal must
    // still recognise the registration as its own and delete it.
    WriteRegistration(product.log.productName, product.folder + product.base + ".EXE");
}

// The lines the removal run shows when every file goes and every folder is
// handed to the recursive delete.
std::vector<std::string> AllRemovedLines(const Product& product) {
    // Files come in the log's order, which Lay has sorted. Call this after Lay, or the uninstaller
    // and the log are absent from the expectation.
    std::vector<std::string> lines = product.log.files;
    // A line of two blanks separates the files from the folders.
    lines.push_back("  ");
    // The log holds folders without a trailing backslash and the progress list shows them with
    // one.
    for (const std::string& folder : product.log.folders) lines.push_back(folder + "\\");
    return lines;
}

SIZE ClientSize(HWND window) {
    RECT client = {};
    // The client area leaves out the frame and the title bar, so the expected sizes do not depend
    // on how the display decorates windows.
    GetClientRect(window, &client);
    return SIZE{client.right - client.left, client.bottom - client.top};
}

bool HasCloseBox(HWND window) { return (GetWindowLongA(window, GWL_STYLE) & WS_SYSMENU) != 0; }

// A process that another process started: waited for and ended like one of ours.
class AdoptedProcess {
public:
    // SYNCHRONIZE is for waiting, the query right for the exit code and the terminate right for
    // the destructor. The process must still run when it is opened; after that the handle keeps
    // its exit code readable even when it has ended.
    explicit AdoptedProcess(DWORD id)
        : process_(OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION | PROCESS_TERMINATE, FALSE, id)) {}
    ~AdoptedProcess() {
        // A wait of 0 ms only asks whether the process has ended. One still running, after a
        // failed test for instance, is ended by force so that it does not hold files that TearDown
        // wants to delete.
        if (process_ && WaitForSingleObject(process_.get(), 0) != WAIT_OBJECT_0) {
            TerminateProcess(process_.get(), 99);
            WaitForSingleObject(process_.get(), 5000);
        }
    }
    long WaitForExit(DWORD timeoutMs) {
        // Returns -1 both when the process could not be opened and when the time ran out, so a
        // check for exit code 0 fails in either case.
        if (!process_ || WaitForSingleObject(process_.get(), timeoutMs) != WAIT_OBJECT_0) return -1;
        DWORD code = 0;
        GetExitCodeProcess(process_.get(), &code);
        return static_cast<long>(code);
    }

private:
    UniqueHandle process_;
};

// How a test answers the folder questions of a removal run: the folder each
// question names, and Yes or No.
struct FolderAnswer {
    // Written as in the log, without a trailing backslash, because it is compared with the text of
    // the question.
    std::string folder;
    bool yes;
};

struct RemovalOutcome {
    // The progress list as it stood when the close button became enabled. It stays empty when a
    // window or control did not appear, so comparisons in the test fail too.
    std::vector<std::string> lines;
    std::vector<std::string> questions;  // the folders asked about
    // The close button was seen disabled while lines were already listed.
    bool closeDisabledWhileRemoving = false;
};

// Every test gets its own folders, its own temporary folder for the
// uninstaller (so that its copy and batch can be watched), and its own
// product names; what it made is removed afterwards.
class UninstallTest : public ::testing::Test {
protected:
    // No window manager runs on the test display, and Wine waits two seconds
    // for one whenever a window it would manage goes away. The uninstaller's
    // windows are left unmanaged instead, which is all a manager-less display
    // can offer anyway.
    static void SetUpTestSuite() {
        for (const char* program : UninstallerNames) {
            UniqueHkey key;
            const std::string path = std::string(WineAppDefaults) + program + "\\X11 Driver";
            // RegCreateKeyExA makes the levels in between as well, so the program's own key comes
            // into being along with its "X11 Driver" subkey. The teardown has to delete both.
            if (RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key.put(),
                                nullptr) == ERROR_SUCCESS) {
                // Two bytes: the letter and its terminating zero.
                RegSetValueExA(key.get(), "Managed", 0, REG_SZ, reinterpret_cast<const BYTE*>("N"), 2);
            }
        }
    }
    static void TearDownTestSuite() {
        for (const char* program : UninstallerNames) {
            const std::string app = std::string(WineAppDefaults) + program;
            // The inner key goes first, because RegDeleteKeyA refuses a key that still has
            // subkeys.
            RegDeleteKeyA(HKEY_CURRENT_USER, (app + "\\X11 Driver").c_str());
            RegDeleteKeyA(HKEY_CURRENT_USER, app.c_str());
        }
    }

    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The folder bears the test's name, so tests running at the same time do not meet in one
        // folder.
        root_ = FreshProductRoot(info->name());
        // The temporary folder lies inside root_. Comparing Tree(root_) before and after therefore
        // also shows copies or batches left in it, and TearDown deletes it along with the root.
        UseTempFolder(root_ + "tmp\\");
    }

    void TearDown() override {
        if (!oldTmp_.empty() || tmpChanged_) {
            SetEnvironmentVariableA("TMP", oldTmp_.empty() ? nullptr : oldTmp_.c_str());
            SetEnvironmentVariableA("TEMP", oldTemp_.empty() ? nullptr : oldTemp_.c_str());
        }
        for (const std::string& link : links_) RemoveUnixLink(link);
        for (const char letter : driveAliases_) RemoveDriveAlias(letter);
        for (const std::string& file : extraFiles_) DeleteFileA(file.c_str());
        for (const std::string& name : products_) DeleteRegistration(name);
        for (const std::string& log : logs_) DeleteDigest(log);
        for (const std::string& folder : extraFolders_) DeleteTree(folder);
        DeleteTree(root_);
    }

    // The temporary folder the uninstaller's processes see.
    void UseTempFolder(const std::string& folder) {
        // Makes the last level only, so the parent must exist. A test that needs a temporary
        // folder that does not exist sets the variables itself instead.
        CreateDirectoryA(folder.c_str(), nullptr);
        // The original values are saved on the first call alone. SetUp has already called this
        // once, and a second call from a test would otherwise save the test's own folder as the
        // original.
        if (!tmpChanged_) {
            char buffer[MAX_PATH] = {};
            // The call returns 0 for a variable that is not set. oldTmp_ then stays empty, which
            // TearDown takes as the sign to remove the variable.
            if (GetEnvironmentVariableA("TMP", buffer, MAX_PATH)) oldTmp_ = buffer;
            if (GetEnvironmentVariableA("TEMP", buffer, MAX_PATH)) oldTemp_ = buffer;
            tmpChanged_ = true;
        }
        // The variables change in the test's own process, and the uninstaller inherits them when
        // it is started. Setting both leaves no older path for a program that looks at the other
        // one.
        SetEnvironmentVariableA("TMP", folder.c_str());
        SetEnvironmentVariableA("TEMP", folder.c_str());
        temp_ = folder;
    }

    Product NewProduct(const std::string& tag, const std::string& folder) {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The name holds the test's name and the tag, which keeps registrations and window titles
        // of different products apart. The fixed beginning is also what the Setup test filters the
        // program groups by.
        Product product = MakeProduct(std::string("Uninstall Test ") + info->name() + " " + tag, folder);
        // Noted before anything is laid, so that TearDown also tidies up after a test that stops
        // halfway.
        products_.push_back(product.log.productName);
        // Both possible logs are noted because a test may change base after this returns, as the
        // tests with a shared folder do.
        for (const char* base : {"UnInstall", "UnInstall1"}) logs_.push_back(folder + base + ".inf");
        return product;
    }

    // A product of one file, a.txt, in a folder of its own named by the tag, laid.
    Product LaidProduct(const std::string& tag) {
        Product product = NewProduct(tag, root_ + tag + "\\");
        product.log.files = {product.folder + "a.txt"};
        product.log.folders = {product.folder.substr(0, product.folder.size() - 1)};
        Lay(product);
        return product;
    }

    // Starts the confirmation run and waits for its window.
    HWND StartConfirmation(const Product& product, TestProcess& process) {
        process = TestProcess::Start(product.Uninstaller(), "", product.folder);
        EXPECT_TRUE(process.started());
        // The function returns a value, so it cannot use ASSERT, which needs a void function.
        // EXPECT records the failure and the null window tells the caller to stop.
        if (!process.started()) return nullptr;
        HWND window = WaitForWindow(product.log.productName, process.id());
        EXPECT_NE(window, nullptr) << "no confirmation window";
        return window;
    }

    // Confirms (checking the box first when asked to), follows the removal run
    // to its end, answering folder questions, and closes it with its button.
    RemovalOutcome Uninstall(const Product& product, bool askFolders, const std::vector<FolderAnswer>& answers = {},
                             bool confirmWithReturn = false, const std::function<void()>& onRemovalShown = {},
                             bool registrationStays = false) {
        RemovalOutcome outcome;
        TestProcess confirmation;
        HWND window = StartConfirmation(product, confirmation);
        if (window == nullptr) return outcome;
        if (askFolders) {
            Click(WaitForControl(window, uninstall_id::AskFolders));
            // The answer must not overtake the click on the box. Confirming before the box shows
            // its mark could start the removal without the folder questions.
            EXPECT_TRUE(WaitUntil([&] { return IsChecked(FindControl(window, uninstall_id::AskFolders)); }, 5000));
        }
        if (confirmWithReturn) {
            // Return stands for the Yes button, so this way in must lead to the same removal as
            // the click.
            PressKey(window, VK_RETURN);
        } else {
            Click(WaitForControl(window, uninstall_id::Yes));
        }
        // The confirmation run ends before the product is gone. The removal goes on in another
        // process, whose id is not known here and is found through its window below.
        EXPECT_EQ(confirmation.WaitForExit(10000), 0);

        // The folder question bears the same title: the removal window is the one with the list.
        HWND removal = nullptr;
        WaitUntil([&] {
            // 0 stands for the windows of any process. The title, which contains the test's name
            // and the tag, picks out the right product.
            for (HWND candidate : TopWindows(0)) {
                HWND list = FindControl(candidate, uninstall_id::ProgressList);
                if (WindowTitle(candidate) == product.log.productName && list != nullptr &&
                    ClassName(list) == "ListBox") {
                    removal = candidate;
                    return true;
                }
            }
            return false;
        }, 20000);
        EXPECT_NE(removal, nullptr) << "no removal window";
        if (removal == nullptr) return outcome;
        // Called in the test's own thread while the removal may already be working. What the
        // callback does competes with the removal, and the questions are not answered until it
        // returns.
        if (onRemovalShown) onRemovalShown();
        DWORD removalId = 0;
        GetWindowThreadProcessId(removal, &removalId);
        // Opened while the window is still there, so that the exit code can be read at the end and
        // the process is ended if the function returns early.
        AdoptedProcess removalRun(removalId);
        EXPECT_EQ(ClientSize(removal).cx, 510);
        EXPECT_EQ(ClientSize(removal).cy, 410);
        EXPECT_FALSE(HasCloseBox(removal));
        HWND close = WaitForControl(removal, uninstall_id::CloseButton);
        HWND list = WaitForControl(removal, uninstall_id::ProgressList);
        if (close == nullptr || list == nullptr) return outcome;
        EXPECT_EQ(WindowText(close), product.log.closeText);

        std::size_t answered = 0;
        // Each round looks first whether the removal is over, then notes the state of the button,
        // then answers at most one question. The question has to be handled inside the loop,
        // because the removal does not go on until it is answered.
        const bool finished = WaitUntil([&] {
            if (IsEnabled(close)) return true;
            // The button is read again after the list. Lines present and a button still disabled
            // afterwards prove that both held at the same time.
            if (!ListBoxLines(list).empty() && !IsEnabled(close)) outcome.closeDisabledWhileRemoving = true;
            MessageBoxView box;
            // A timeout of 0 only looks whether a box is there, so the loop keeps watching the
            // close button.
            if (WaitForMessageBox(box, removalId, 0)) {
                outcome.questions.push_back(box.text);
                EXPECT_EQ(box.title, product.log.productName);
                // A question beyond the expected answers is answered with Yes so that the run can
                // end. It still shows, because outcome.questions then holds more entries than the
                // test expects.
                bool yes = true;
                if (answered < answers.size()) {
                    EXPECT_EQ(box.text, product.log.folderQuestion + "\n" + answers[answered].folder);
                    yes = answers[answered].yes;
                }
                ++answered;
                AnswerMessageBox(box, yes ? IDYES : IDNO);
            }
            return false;
        }, 40000);
        EXPECT_TRUE(finished) << "the close button was never enabled";
        // The list must be read before the click on the close button, since it goes away with the
        // window.
        outcome.lines = ListBoxLines(list);
        // Checked while the window is still open: once the close button is enabled, the
        // registration must already be dealt with.
        EXPECT_EQ(KeyExists(product.KeyPath()), registrationStays) << "the registration goes with the removal";
        EXPECT_FALSE(DigestExists(product.LogPath())) << "the digest goes with the removal";
        Click(close);
        EXPECT_EQ(removalRun.WaitForExit(10000), 0);
        return outcome;
    }

    // True when the uninstaller's temporary folder and its batch are gone
    // within a few seconds.
    // A few seconds normally; the bound leaves room for a loaded machine,
    // where every Wine process start and end takes longer.
    bool TempFolderEmptiesSoon() {
        // Tree gives an empty set for an empty folder and for an absent one, so either end passes.
        return WaitUntil([&] { return Tree(temp_).empty(); }, 20000);
    }

    // Removes the product, and as soon as the first of sub's files f10000.txt,
    // f10001.txt, ... is gone, moves sub aside and puts a link to target in
    // its place; target's files of the same names must all stay.
    void ExpectTargetSurvivesSwap(const Product& product, const std::string& sub, const std::string& target,
                                  int files) {
        bool swapped = false;
        // All names have five digits, so they sort by number and f10000.txt is expected to go
        // first. Its absence is the sign that the deletion has begun and that most files are still
        // to come.
        const std::string first = sub + "\\f10000.txt";
        Uninstall(product, false, {}, false, [&] {
            if (!WaitUntil([&] { return !FileExists(first); }, 20000)) return;
            // The folder must be moved before the link can take its name, and && skips the link
            // when the move fails. Moving within the product folder is a mere rename, quick enough
            // to happen in the middle of the deletion.
            swapped = MoveFileA(sub.c_str(), (product.folder + "moved").c_str()) &&
                      MakeUnixLink(target.substr(0, target.size() - 1), sub);
            if (swapped) links_.push_back(sub);
        });
        // Checked only now because the swap happens inside the callback. Without a swap the count
        // below would prove nothing.
        ASSERT_TRUE(swapped) << "the folder could not be swapped in time";
        int left = 0;
        // Counts the survivors one by one: with 4000 files the names run from f10000.txt to
        // f13999.txt.
        for (int i = 0; i < files; ++i) left += FileExists(target + "f" + std::to_string(10000 + i) + ".txt") ? 1 : 0;
        EXPECT_EQ(left, files) << "files behind the link were deleted";
    }

    std::string root_;
    std::string temp_;
    std::vector<std::string> links_;
    std::vector<char> driveAliases_;
    std::vector<std::string> extraFolders_;  // removed at the end too
    std::vector<std::string> extraFiles_;

private:
    std::vector<std::string> products_;
    std::vector<std::string> logs_;
    std::string oldTmp_;
    std::string oldTemp_;
    // Tells variables that were changed but formerly not set from variables never changed. The
    // empty strings above cannot make that difference.
    bool tmpChanged_ = false;
};

// The tree is recorded before the product is laid, so equality at the end means that the whole
// product is gone and the unrelated file beside it is not. The confirmation window is first closed
// without an answer, and the second start then does the removal.
TEST_F(UninstallTest, RemovesAProductCompletelyThroughBothRuns) {
    WriteText(root_ + "unrelated.txt", "stays");
    const std::set<std::string> before = Tree(root_);

    Product product = NewProduct("Full", root_ + "Product Dir\\");
    const std::string f = product.folder;
    product.log.folders = {f + "bin\\data", f + "bin", f.substr(0, f.size() - 1)};
    product.log.files = {f + "readme.txt", f + "bin\\tool.exe", f + "bin\\data\\d.dat", f + "late.txt",
                         f + "missing.txt"};
    // Neither file is there when the removal starts, yet both are expected as ordinary lines:
    // late.txt is made by the product's program, and missing.txt shows that a file already absent
    // counts as removed.
    product.missingFiles = {f + "late.txt", f + "missing.txt"};
    // The product's own uninstall program makes late.txt after a second: it
    // is gone afterwards only because the removal waited for that program.
    product.log.uninstallProgram = SystemFolder() + "cmd.exe";
    // Two pings to the own machine lie about a second apart, which delays the making of late.txt
    // without any further tool.
    product.log.uninstallParameters = "/c ping -n 2 127.0.0.1 >nul & echo x>\"" + f + "late.txt\"";
    Lay(product);
    // Set after Lay has written the file. DeleteFile refuses a read-only file, so the removal has
    // to clear the attribute first.
    SetFileAttributesA((f + "bin\\tool.exe").c_str(), FILE_ATTRIBUTE_READONLY);

    // The confirmation window as the log describes it.
    TestProcess confirmation;
    HWND window = StartConfirmation(product, confirmation);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(ClientSize(window).cx, 400);
    EXPECT_EQ(ClientSize(window).cy, 100);
    EXPECT_TRUE(HasCloseBox(window));
    EXPECT_EQ(WindowText(WaitForControl(window, uninstall_id::ConfirmText)),
              "Remove " + product.log.productName + " from this computer?");
    EXPECT_EQ(WindowText(FindControl(window, uninstall_id::AskFolders)), product.log.askFoldersText);
    EXPECT_FALSE(IsChecked(FindControl(window, uninstall_id::AskFolders)));
    EXPECT_EQ(WindowText(FindControl(window, uninstall_id::Yes)), "Yes");
    EXPECT_EQ(WindowText(FindControl(window, uninstall_id::No)), "No");
    Close(window);
    EXPECT_EQ(confirmation.WaitForExit(5000), 0);

    // The box is checked and yet no question is expected, because each folder is empty by the time
    // its turn comes.
    const RemovalOutcome outcome = Uninstall(product, true, {}, true);
    EXPECT_EQ(outcome.lines, AllRemovedLines(product));
    EXPECT_TRUE(outcome.questions.empty());
    EXPECT_TRUE(TempFolderEmptiesSoon()) << "the temporary copy and its batch stay behind";
    EXPECT_EQ(Tree(root_), before) << "the tree is as it was before the installation";
    // Only the product's own subkey may go, not the list that holds the registrations of other
    // programs.
    EXPECT_TRUE(KeyExists(UninstallListKey));
}

TEST_F(UninstallTest, NoEscapeAndTheCloseBoxChangeNothing) {
    Product product = NewProduct("Cancel", root_ + "Cancel\\");
    product.log.files = {product.folder + "a.txt"};
    product.log.folders = {product.folder.substr(0, product.folder.size() - 1)};
    Lay(product);
    const std::set<std::string> laid = Tree(root_);

    // The three ways to decline. Each starts the program afresh on the same product, which works
    // because the previous one must have left it whole.
    const std::vector<std::function<void(HWND)>> cancels = {
        [](HWND w) { Click(WaitForControl(w, uninstall_id::No)); },
        [](HWND w) { PressKey(w, VK_ESCAPE); },
        [](HWND w) { Close(w); },
    };
    for (std::size_t i = 0; i < cancels.size(); ++i) {
        TestProcess confirmation;
        HWND window = StartConfirmation(product, confirmation);
        ASSERT_NE(window, nullptr);
        // A click on the check box is no answer.
        Click(WaitForControl(window, uninstall_id::AskFolders));
        ASSERT_TRUE(WaitUntil([&] { return IsChecked(FindControl(window, uninstall_id::AskFolders)); }, 5000));
        cancels[i](window);
        EXPECT_EQ(confirmation.WaitForExit(5000), 0) << "cancel " << i;
        EXPECT_TRUE(KeyExists(product.KeyPath())) << "cancel " << i;
        // The tree includes the temporary folder, so this also shows that declining leaves no copy
        // of the uninstaller there.
        EXPECT_EQ(Tree(root_), laid) << "cancel " << i;
    }
}

TEST_F(UninstallTest, WithoutATemporaryFolderYesChangesNothing) {
    Product product = NewProduct("NoTemp", root_ + "NoTemp\\");
    product.log.files = {product.folder + "a.txt"};
    product.log.folders = {product.folder.substr(0, product.folder.size() - 1)};
    Lay(product);
    const std::set<std::string> laid = Tree(root_);
    // A temporary folder that does not exist: no unique name can be made in it.
    const std::string missing = root_ + "missing temp\\";
    // Set directly, because UseTempFolder would create the folder. TearDown still restores the
    // original values, since SetUp has saved them.
    SetEnvironmentVariableA("TMP", missing.c_str());
    SetEnvironmentVariableA("TEMP", missing.c_str());

    TestProcess confirmation;
    HWND window = StartConfirmation(product, confirmation);
    ASSERT_NE(window, nullptr);
    Click(WaitForControl(window, uninstall_id::Yes));
    EXPECT_EQ(confirmation.WaitForExit(5000), 0);
    // The run that would follow belongs to another process, so any process is looked at. The time
    // is short because the expected result is that nothing appears.
    EXPECT_EQ(WaitForWindow(product.log.productName, 0, 1500), nullptr) << "a removal run was started";
    EXPECT_TRUE(KeyExists(product.KeyPath()));
    EXPECT_EQ(Tree(root_), laid);
}

TEST_F(UninstallTest, AFolderWithAForeignFileIsKeptAfterNoAndRemovedAfterYesOrWithoutAsking) {
    struct Case {
        const char* tag;
        bool askFolders;
        bool answerYes;
    };
    // No keeps both folders, Yes removes both after one question, and the case without asking
    // removes both with no question at all.
    const Case cases[] = {{"No", true, false}, {"Yes", true, true}, {"Unasked", false, false}};
    for (const Case& c : cases) {
        Product product = NewProduct(c.tag, root_ + c.tag + "\\");
        const std::string top = product.folder.substr(0, product.folder.size() - 1);
        const std::string sub = product.folder + "sub";
        product.log.files = {sub + "\\mine.txt"};
        product.log.folders = {sub, top};
        Lay(product);
        // Written after Lay, so the log does not know the file and it is still there when the
        // folder's turn comes.
        ASSERT_TRUE(WriteText(sub + "\\foreign.txt", "made by the user"));

        std::vector<FolderAnswer> answers;
        if (c.askFolders) answers.push_back({sub, c.answerYes});
        // After No the folder above still holds it, and is asked about too.
        if (c.askFolders && !c.answerYes) answers.push_back({top, false});
        const RemovalOutcome outcome = Uninstall(product, c.askFolders, answers);

        EXPECT_EQ(outcome.questions.size(), answers.size()) << c.tag;
        std::vector<std::string> expected = product.log.files;
        expected.push_back("  ");
        // A folder kept after No gets no line, so the list then ends with the separator. That
        // differs from a folder that could not be removed, which is listed with "-- " in front.
        if (!c.askFolders || c.answerYes) {
            expected.push_back(sub + "\\");
            expected.push_back(top + "\\");
        }
        EXPECT_EQ(outcome.lines, expected) << c.tag;
        EXPECT_EQ(FileExists(sub + "\\foreign.txt"), c.askFolders && !c.answerYes) << c.tag;
        EXPECT_EQ(FolderExists(product.folder), c.askFolders && !c.answerYes) << c.tag;
        EXPECT_FALSE(FileExists(sub + "\\mine.txt")) << c.tag;
        EXPECT_FALSE(FileExists(product.Uninstaller())) << c.tag;
        EXPECT_TRUE(TempFolderEmptiesSoon()) << c.tag;
    }
}

TEST_F(UninstallTest, AFileHeldOpenBrieflyGoesOnALaterAttemptOneHeldLongerIsReported) {
    Product product = NewProduct("Held", root_ + "Held\\");
    const std::string brief = product.folder + "a-brief.txt";
    const std::string longer = product.folder + "b-longer.txt";
    product.log.files = {brief, longer};
    Lay(product);
    // The brief file is free again after three seconds, within the time the retries last, and must
    // therefore appear as an ordinary line.
    HeldFile heldBriefly(brief, 3000);
    // Longer than any retry can last; let go as soon as the removal is over.
    HeldFile heldLonger(longer, 30000);
    ASSERT_TRUE(heldBriefly.held() && heldLonger.held());

    DWORD start = 0;
    // The clocks start when the removal window is there. Started earlier, the time for the
    // confirmation would count as well and the brief file might be free before the first attempt.
    const RemovalOutcome outcome = Uninstall(product, false, {}, false, [&] {
        start = GetTickCount();
        heldBriefly.ReleaseLater();
        heldLonger.ReleaseLater();
    });
    // Unsigned subtraction gives the right span even if the tick counter passes its maximum in
    // between.
    const DWORD elapsed = GetTickCount() - start;
    heldLonger.ReleaseNow();
    std::vector<std::string> expected = AllRemovedLines(product);
    // A file that could not be deleted keeps its place in the list and gets "-- " in front.
    std::replace(expected.begin(), expected.end(), longer, "-- " + longer);
    EXPECT_EQ(outcome.lines, expected);
    EXPECT_GE(elapsed, 5000u) << "the retries of the file held longer take their time";
    // The slow retries are what make this state long enough for the polling in Uninstall to see
    // it.
    EXPECT_TRUE(outcome.closeDisabledWhileRemoving);
    EXPECT_FALSE(FileExists(brief));
}

TEST_F(UninstallTest, TwoProductsInOneFolderAreRemovedOneAfterTheOther) {
    const std::string folder = root_ + "Shared\\";
    Product first = NewProduct("First", folder);
    first.log.files = {folder + "first.txt"};
    first.log.folders = {folder.substr(0, folder.size() - 1)};
    Lay(first);
    Product second = NewProduct("Second", folder);
    // Set before Lay, which derives the names of the program, the log and the registration from
    // it.
    second.base = "UnInstall1";
    // This log names no folders, so its removal must leave the shared folder alone and show
    // nothing after the separator.
    second.log.files = {folder + "second.txt"};
    Lay(second);
    const std::set<std::string> firstFiles = {folder + "first.txt", first.Uninstaller(), first.LogPath()};

    // UnInstall1.exe reads UnInstall1.INF and takes only the second product's files.
    RemovalOutcome outcome = Uninstall(second, true);
    EXPECT_EQ(outcome.lines, AllRemovedLines(second));
    EXPECT_EQ(Tree(folder), firstFiles);
    EXPECT_TRUE(KeyExists(first.KeyPath()));
    EXPECT_TRUE(TempFolderEmptiesSoon());

    outcome = Uninstall(first, true);
    EXPECT_EQ(outcome.lines, AllRemovedLines(first));
    EXPECT_TRUE(outcome.questions.empty());
    EXPECT_FALSE(FolderExists(folder));
    EXPECT_TRUE(TempFolderEmptiesSoon());
}

TEST_F(UninstallTest, TwoProductsInOneFolderRemovedTheOtherWayRoundBothGoCompletely) {
    const std::string folder = root_ + "Shared\\";
    const std::string top = folder.substr(0, folder.size() - 1);
    Product first = NewProduct("First", folder);
    first.log.files = {folder + "first.txt", folder + "lib\\first.dll"};
    first.log.folders = {folder + "lib", top};
    Lay(first);
    Product second = NewProduct("Second", folder);
    second.base = "UnInstall1";
    second.log.files = {folder + "second.txt", folder + "lib\\second.dll"};
    Lay(second);
    // Includes the lib folder, because Tree lists folders as well as files and the second product
    // still has a file in it.
    const std::set<std::string> secondFiles = {folder + "lib", folder + "second.txt", folder + "lib\\second.dll",
                                               second.Uninstaller(), second.LogPath()};

    // Without the folder question the first product's folders would go whole:
    // the second product's log, its uninstaller and its files keep them.
    RemovalOutcome outcome = Uninstall(first, false);
    std::vector<std::string> expected = first.log.files;
    // Both folders were handed to the removal but still hold the second product, so both lines
    // carry the mark. The name folder already ends in a backslash.
    expected.insert(expected.end(), {"  ", "-- " + folder + "lib\\", "-- " + folder});
    EXPECT_EQ(outcome.lines, expected);
    EXPECT_EQ(Tree(folder), secondFiles);
    EXPECT_TRUE(KeyExists(second.KeyPath()));
    EXPECT_TRUE(TempFolderEmptiesSoon());

    // The last of them takes the folder along.
    outcome = Uninstall(second, false);
    expected = second.log.files;
    // The second log lists no folder at all, yet its removal shows the shared folder as removed:
    // with the first product gone nothing else needs it.
    expected.insert(expected.end(), {"  ", folder});
    EXPECT_EQ(outcome.lines, expected);
    EXPECT_FALSE(FolderExists(folder + "lib")) << "left empty, not in the second product's log";
    EXPECT_TRUE(TempFolderEmptiesSoon());
}

TEST_F(UninstallTest, AProductInstalledBesideTheProfilesIsNoProfileAndGoes) {
    char profile[MAX_PATH] = {};
    ASSERT_TRUE(SHGetSpecialFolderPathA(nullptr, profile, CSIDL_PROFILE, FALSE));
    std::string profiles = profile;
    profiles = profiles.substr(0, profiles.rfind('\\') + 1);
    Product product = NewProduct("Tools", profiles + "Uninstall Test Tools\\");
    // This folder lies outside root_, so TearDown must be told about it in case the removal fails.
    extraFolders_.push_back(product.folder);
    const std::string top = product.folder.substr(0, product.folder.size() - 1);
    product.log.files = {product.folder + "tool.exe"};
    product.log.folders = {top};
    Lay(product);
    const RemovalOutcome outcome = Uninstall(product, false);
    EXPECT_EQ(outcome.lines, AllRemovedLines(product));
    EXPECT_FALSE(FolderExists(product.folder));
}

TEST_F(UninstallTest, PathsLongerThanMaxPathAreRemovedToo) {
    Product product = NewProduct("Long", root_ + "Long\\");
    const std::string top = product.folder.substr(0, product.folder.size() - 1);
    std::vector<std::string> chain;
    std::string folder = top;
    // MAX_PATH is 260, so the loop runs until the path has at least 300 characters. It starts at
    // 59 and each round adds 39, which makes seven folders and 332 characters; with \deep.txt the
    // file's path has 341.
    while (folder.size() < MAX_PATH + 40) {
        folder += "\\a-folder-name-of-some-forty-characters";
        chain.push_back(folder);
    }
    const std::string file = folder + "\\deep.txt";
    product.log.files = {file};
    // The chain was built from the outside in. Reversed it has the order of a log, innermost
    // first, and top follows last.
    product.log.folders.assign(chain.rbegin(), chain.rend());
    product.log.folders.push_back(top);
    // Keeps Lay from trying to write the file with a call that stops at MAX_PATH. It is made with
    // the wide call after Lay.
    product.missingFiles = {file};
    // Made through the long form: the ANSI calls of Lay stop at MAX_PATH.
    CreateDirectoryA(product.folder.c_str(), nullptr);
    for (const std::string& part : chain) {
        ASSERT_TRUE(CreateDirectoryW((L"\\\\?\\" + std::wstring(part.begin(), part.end())).c_str(), nullptr) ||
                    GetLastError() == ERROR_ALREADY_EXISTS);
    }
    Lay(product);
    const std::wstring wideFile = L"\\\\?\\" + std::wstring(file.begin(), file.end());
    UniqueFile made(CreateFileW(wideFile.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(made);
    // The handle was opened without sharing and must be closed before the removal, which could not
    // delete the file otherwise.
    made.reset();

    const RemovalOutcome outcome = Uninstall(product, false);
    EXPECT_EQ(outcome.lines, AllRemovedLines(product));
    EXPECT_EQ(GetFileAttributesW(wideFile.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_FALSE(FolderExists(product.folder));
}

TEST_F(UninstallTest, AMissingLogGivesTheExactMessageInEitherRun) {
    const std::string folder = root_ + "NoLog\\";
    CreateDirectoryA(folder.c_str(), nullptr);
    // The program is copied under another number to show that the name of the log in the messages
    // follows the program's own file name.
    ASSERT_TRUE(CopyFileA(ProgramPath("UnInstall.exe").c_str(), (folder + "UnInstall7.exe").c_str(), FALSE));
    // The same absent log gives a different text in each run: the confirmation run starts without
    // arguments, the removal run with /Uninstall.
    const std::pair<const char*, const char*> runs[] = {
        {"", "Can't find UnInstall7.INF!"},
        {"/Uninstall 1", "Fatal error with UnInstall7.INF!"},
    };
    for (const auto& [arguments, text] : runs) {
        TestProcess run = TestProcess::Start(folder + "UnInstall7.exe", arguments, root_);
        ASSERT_TRUE(run.started());
        MessageBoxView box;
        ASSERT_TRUE(WaitForMessageBox(box, run.id()));
        EXPECT_EQ(box.title, "Uninstall");
        EXPECT_EQ(box.text, text);
        EXPECT_EQ(box.buttons, std::vector<int>{IDOK});
        ASSERT_TRUE(AnswerMessageBox(box, IDOK));
        // The exit code is 0 even after the message.
        EXPECT_EQ(run.WaitForExit(5000), 0);
    }
    EXPECT_TRUE(Tree(temp_).empty());
}

TEST_F(UninstallTest, AReadOnlyUninstallerAndAnOddTemporaryPathLeaveNothingBehind) {
    // The characters %, & and ! have a meaning in a batch file. The batch that deletes the
    // temporary copy must treat them as part of the path, or the folder stays behind. The second
    // call replaces the folder from SetUp.
    UseTempFolder(root_ + "odd tmp 100% & %PATH% !x!\\");
    Product product = NewProduct("Odd", root_ + "Odd\\");
    product.log.files = {product.folder + "a.txt"};
    product.log.folders = {product.folder.substr(0, product.folder.size() - 1)};
    Lay(product);
    // CopyFile carries attributes over, so a copy made from this file can be read-only too. Both
    // the original and the copy have to go all the same.
    SetFileAttributesA(product.Uninstaller().c_str(), FILE_ATTRIBUTE_READONLY);

    const RemovalOutcome outcome = Uninstall(product, false);
    EXPECT_EQ(outcome.lines, AllRemovedLines(product));
    EXPECT_FALSE(FolderExists(product.folder));
    EXPECT_TRUE(TempFolderEmptiesSoon()) << "the batch did not end its work";
}

// Returns the folder with a trailing backslash, or an empty string when the system does not know
// the folder. The item list is freed by its owner on each way out.
std::string ShellFolder(int code) {
    char path[MAX_PATH] = {};
    UniqueCoTaskMemory<ITEMIDLIST> items;
    if (SHGetSpecialFolderLocation(nullptr, code, items.put()) != S_OK) return std::string();
    SHGetPathFromIDListA(items.get(), path);
    return std::string(path) + "\\";
}

// The removal line of a folder: plain when it is gone, "-- " when it is still there.
std::string FolderLine(const std::string& folder) {
    // Looks at the disk at the moment of the call, so it must be used after the removal and not
    // while the product is being laid.
    return (FolderExists(folder + "\\") ? "-- " : "") + folder + "\\";
}

TEST_F(UninstallTest, NothingIsDeletedThroughALinkInsideAListedFolderOnTheWayToAFileOrAsAFolderLine) {
    const std::string target = root_ + "target\\";
    CreateDirectoryA(target.c_str(), nullptr);
    ASSERT_TRUE(WriteText(target + "keep.txt", "not the product's"));
    ASSERT_TRUE(WriteText(target + "x.txt", "not the product's either"));
    Product product = NewProduct("Link", root_ + "Link\\");
    const std::string top = product.folder.substr(0, product.folder.size() - 1);
    const std::string sub = product.folder + "sub";
    const std::string onTheWay = product.folder + "way";       // a link in the middle of a file line
    const std::string asFolder = product.folder + "linked";    // a folder line that is a link
    // The system's own folders may be links (Wine links the desktop to the
    // Linux home folder): a path through one of them is the system's, not a trick.
    const std::string onDesktop = ShellFolder(CSIDL_DESKTOPDIRECTORY) + "Uninstall Test Link.txt";
    product.log.files = {sub + "\\a.txt", onTheWay + "\\x.txt", onDesktop};
    product.log.folders = {sub, asFolder, top};
    product.missingFiles = {onTheWay + "\\x.txt"};  // reached through the link only
    Lay(product);
    // Lay made an ordinary folder of this name because the log lists it. It must go before the
    // link can take the name.
    RemoveDirectoryA(asFolder.c_str());
    // Three places for a link: inside a listed folder, in the middle of a file's path, and as the
    // listed folder itself. All lead to the same target, whose two files must survive.
    for (const std::string& link : {sub + "\\link", onTheWay, asFolder}) {
        ASSERT_TRUE(MakeUnixLink(target.substr(0, target.size() - 1), link));
        links_.push_back(link);
    }

    const RemovalOutcome outcome = Uninstall(product, false);
    // Wine cannot remove a Linux link to a folder; Windows removes a junction.
    // Either way the lines say what is still there.
    std::vector<std::string> expected;
    for (const std::string& file : product.log.files) expected.push_back(file);
    // Finds the line by its text, since Lay has sorted the list and added two files. The file
    // exists behind the link, so it must be reported as not removed.
    expected[std::find(expected.begin(), expected.end(), onTheWay + "\\x.txt") - expected.begin()] =
        "-- " + onTheWay + "\\x.txt";
    expected.push_back("  ");
    for (const std::string& folder : product.log.folders) expected.push_back(FolderLine(folder));
    EXPECT_EQ(outcome.lines, expected);
    EXPECT_TRUE(FileExists(target + "keep.txt")) << "the link's target was deleted";
    EXPECT_TRUE(FileExists(target + "x.txt")) << "a file was deleted through a link on its way";
    EXPECT_FALSE(FileExists(sub + "\\a.txt"));
    EXPECT_FALSE(FileExists(onDesktop));
}

// The swap tests lay and remove thousands of files: a suite of their own,
// which runs beside the others.
class UninstallSwapTest : public UninstallTest {};

TEST_F(UninstallSwapTest, AFolderSwappedForALinkDuringTheDeletionLeavesTheLinksTargetAlone) {
    // The target holds files of the same names as the folder being deleted,
    // which deleting by name through the link would take.
    constexpr int Files = 4000;
    const std::string target = root_ + "target\\";
    CreateDirectoryA(target.c_str(), nullptr);
    Product product = NewProduct("Swapped", root_ + "Swapped\\");
    const std::string top = product.folder.substr(0, product.folder.size() - 1);
    const std::string sub = product.folder + "sub";
    // Just the top folder is listed, so sub and its files fall to the recursive deletion of that
    // folder. The next test covers the files named one by one in the log.
    product.log.folders = {top};
    Lay(product);
    // Made after Lay, so none of these files is in the log.
    CreateDirectoryA(sub.c_str(), nullptr);
    for (int i = 0; i < Files; ++i) {
        const std::string name = "\\f" + std::to_string(10000 + i) + ".txt";
        ASSERT_TRUE(WriteText(sub + name, "the product's"));
        ASSERT_TRUE(WriteText(target + name, "not the product's"));
    }

    ExpectTargetSurvivesSwap(product, sub, target, Files);
}

TEST_F(UninstallSwapTest, AFolderSwappedForALinkBetweenTheLogsFilesLeavesTheLinksTargetAlone) {
    // The same as above for the file lines: each file is deleted one by one
    // while its folder is swapped for a link to files of the same names.
    constexpr int Files = 2000;
    const std::string target = root_ + "target\\";
    CreateDirectoryA(target.c_str(), nullptr);
    Product product = NewProduct("SwappedFiles", root_ + "SwappedFiles\\");
    const std::string sub = product.folder + "sub";
    for (int i = 0; i < Files; ++i) {
        const std::string name = "\\f" + std::to_string(10000 + i) + ".txt";
        // Lay writes these files itself, because sub is a listed folder and folders are created
        // before files.
        product.log.files.push_back(sub + name);
        ASSERT_TRUE(WriteText(target + name, "not the product's"));
    }
    product.log.folders = {sub, product.folder.substr(0, product.folder.size() - 1)};
    Lay(product);
    ExpectTargetSurvivesSwap(product, sub, target, Files);
}

TEST_F(UninstallSwapTest, AFolderSwappedForALinkAboveTheNextFilesFolderLeavesTheLinksTargetAlone) {
    // The folder swapped holds the files being deleted and the folder of the
    // files that come next (the log's lines are sorted), whose way goes
    // through it: the folders above a file stay held from one file to the
    // next, and a folder opened below them now lies where the link leads.
    constexpr int Files = 2000;
    constexpr int Next = 200;
    const std::string target = root_ + "target\\";
    CreateDirectoryA(target.c_str(), nullptr);
    CreateDirectoryA((target + "next").c_str(), nullptr);
    Product product = NewProduct("SwappedAbove", root_ + "SwappedAbove\\");
    const std::string sub = product.folder + "sub";
    for (int i = 0; i < Files; ++i) {
        const std::string name = "\\f" + std::to_string(10000 + i) + ".txt";
        product.log.files.push_back(sub + name);
        ASSERT_TRUE(WriteText(target + name, "not the product's"));
    }
    for (int i = 0; i < Next; ++i) {
        const std::string name = "\\next\\f" + std::to_string(10000 + i) + ".txt";
        product.log.files.push_back(sub + name);
        ASSERT_TRUE(WriteText(target + name, "not the product's"));
    }
    product.log.folders = {sub + "\\next", sub, product.folder.substr(0, product.folder.size() - 1)};
    Lay(product);
    ExpectTargetSurvivesSwap(product, sub, target, Files);
    int left = 0;
    for (int i = 0; i < Next; ++i) left += FileExists(target + "next\\f" + std::to_string(10000 + i) + ".txt") ? 1 : 0;
    EXPECT_EQ(left, Next) << "files were deleted below a link on their way";
}

TEST_F(UninstallTest, AFolderLineNamingAShellFolderOrWhatHoldsItIsNeverDeleted) {
    // The all-users desktop, redirected to a folder of this test.
    const std::string shellParent = root_ + "Public\\";
    const std::string desktop = shellParent + "Desktop";
    CreateDirectoryA(shellParent.c_str(), nullptr);
    CreateDirectoryA(desktop.c_str(), nullptr);
    ASSERT_TRUE(WriteText(desktop + "\\icon.lnk", "a shortcut"));
    UniqueHkey key;
    HKEY opened = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, ShellFoldersKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &opened,
                              nullptr),
              ERROR_SUCCESS);
    key.reset(opened);
    char old[MAX_PATH] = {};
    // Goes in as the size of the buffer and comes out as the number of bytes read, which is the
    // size needed to write the value back.
    DWORD oldSize = sizeof old;
    DWORD oldType = 0;
    const bool hadOld =
        RegQueryValueExA(key.get(), "Common Desktop", nullptr, &oldType, reinterpret_cast<BYTE*>(old), &oldSize) ==
        ERROR_SUCCESS;
    RegSetValueExA(key.get(), "Common Desktop", 0, REG_SZ, reinterpret_cast<const BYTE*>(desktop.c_str()),
                   static_cast<DWORD>(desktop.size() + 1));
    // Puts the machine-wide setting back on each way out of the test, including a failed ASSERT.
    // It borrows the key and the buffer, and since both are declared before it they are destroyed
    // after it.
    struct Restore {
        HKEY key;
        bool hadOld;
        DWORD type;
        const char* data;
        DWORD size;
        ~Restore() {
            if (hadOld) {
                RegSetValueExA(key, "Common Desktop", 0, type, reinterpret_cast<const BYTE*>(data), size);
            } else {
                RegDeleteValueA(key, "Common Desktop");
            }
        }
    } restore{key.get(), hadOld, oldType, old, oldSize};

    Product product = NewProduct("Shell", root_ + "Shell\\");
    const std::string top = product.folder.substr(0, product.folder.size() - 1);
    // An edited log: the desktop itself and the folder that holds it.
    product.log.folders = {desktop, shellParent.substr(0, shellParent.size() - 1), top};
    Lay(product);

    const RemovalOutcome outcome = Uninstall(product, false);
    std::vector<std::string> expected = product.log.files;
    expected.push_back("  ");
    expected.push_back("-- " + desktop + "\\");
    // shellParent already ends in a backslash, unlike the folder names taken from the log. It must
    // stay although it is no shell folder itself, because it holds one.
    expected.push_back("-- " + shellParent);
    expected.push_back(top + "\\");
    EXPECT_EQ(outcome.lines, expected);
    EXPECT_TRUE(FileExists(desktop + "\\icon.lnk"));
    EXPECT_FALSE(FolderExists(product.folder));
}

// ---- logs that someone else changed or that were cut short ----


std::string ShortPath(const std::string& path) {
    char buffer[MAX_PATH * 4] = {};
    const DWORD length = GetShortPathNameA(path.c_str(), buffer, sizeof buffer);
    // 0 means failure, and a length at or above the buffer's size means that the name did not fit.
    // In both cases the path is used as it came.
    return length == 0 || length >= sizeof buffer ? path : std::string(buffer, length);
}

// Without a trailing backslash, in the form in which a folder stands in the log.
std::string WindowsFolder() {
    char buffer[MAX_PATH] = {};
    GetWindowsDirectoryA(buffer, MAX_PATH);
    return buffer;
}

TEST_F(UninstallTest, ALogThatIsNotWholeOrNotTheOneInstalledIsRefusedAndNothingChanges) {
    Product product = NewProduct("Refused", root_ + "Refused\\");
    const std::string top = product.folder.substr(0, product.folder.size() - 1);
    product.log.files = {product.folder + "a.txt", product.folder + "sub\\b.txt"};
    product.log.folders = {product.folder + "sub", top};
    Lay(product);
    std::string laid;
    ASSERT_TRUE(ReadText(product.LogPath(), laid));
    // The added program line would create this file inside root_, so the comparison of trees
    // reveals it without a check of its own.
    const std::string marker = root_ + "pwned.txt";

    // Each case rewrites the log that Lay stored the digest of.
    struct Case {
        std::string what;
        std::string log;
    };
    std::vector<Case> cases;
    // Cuts the log after each of its lines but the last. For "A\r\nB\r\n" the first match at 1
    // gives "A\r\n"; the second at 4 reaches the end, 4 + 2 = 6, and stops the loop. This relies
    // on the log ending with a line break.
    for (std::size_t end = laid.find("\r\n"); end + 2 < laid.size(); end = laid.find("\r\n", end + 2)) {
        cases.push_back({"cut after " + std::to_string(end), laid.substr(0, end + 2)});
    }
    cases.push_back({"junk", "\x01\x02 junk \xff\xfe\r\n\r\n"});
    // Each group of cases starts again from the log as laid, so that one change at a time is
    // tested.
    UninstallLog edited = product.log;
    // Different spellings that all lead to the root of the drive, the last one by going up from a
    // folder.
    for (const char* folder : {"C:", "C:\\", "C:\\\\", "\\\\?\\C:\\", "C:\\x\\..\\.."}) {
        edited.folders = {folder};
        cases.push_back({std::string("folder line ") + folder, FormatUninstallLog(edited)});
    }
    edited = product.log;
    edited.files.push_back(WindowsFolder() + "\\win.ini");
    cases.push_back({"a system file added", FormatUninstallLog(edited)});
    edited = product.log;
    edited.uninstallProgram = SystemFolder() + "cmd.exe";
    edited.uninstallParameters = "/c echo x>\"" + marker + "\"";
    cases.push_back({"a program line added", FormatUninstallLog(edited)});
    edited = product.log;
    edited.productName = "Another Product";
    cases.push_back({"another product in line 1", FormatUninstallLog(edited)});

    const std::set<std::string> before = Tree(root_);
    for (const Case& c : cases) {
        ASSERT_TRUE(WriteText(product.LogPath(), c.log));
        TestProcess run = TestProcess::Start(product.Uninstaller(), "", product.folder);
        ASSERT_TRUE(run.started());
        MessageBoxView box;
        ASSERT_TRUE(WaitForMessageBox(box, run.id())) << c.what;
        EXPECT_EQ(box.title, "Uninstall") << c.what;
        // A log that is refused gives the same message as one that is absent.
        EXPECT_EQ(box.text, "Can't find UnInstall.INF!") << c.what;
        AnswerMessageBox(box, IDOK);
        EXPECT_EQ(run.WaitForExit(5000), 0) << c.what;
        EXPECT_EQ(Tree(root_), before) << c.what;
        EXPECT_TRUE(KeyExists(product.KeyPath())) << c.what;
        // A refusal must not use up the digest, or the genuine log could no longer be checked
        // afterwards.
        EXPECT_TRUE(DigestExists(product.LogPath())) << c.what;
    }
    EXPECT_TRUE(Tree(temp_).empty());

    // The removal run, started in place by someone else, refuses the same way.
    ASSERT_TRUE(WriteText(product.LogPath(), cases.back().log));
    TestProcess removal = TestProcess::Start(product.Uninstaller(), "/Uninstall 0", product.folder);
    MessageBoxView box;
    ASSERT_TRUE(WaitForMessageBox(box, removal.id()));
    EXPECT_EQ(box.text, "Fatal error with UnInstall.INF!");
    AnswerMessageBox(box, IDOK);
    EXPECT_EQ(removal.WaitForExit(5000), 0);
    EXPECT_EQ(Tree(root_), before);
    EXPECT_TRUE(KeyExists(product.KeyPath()));
}

// Starts the uninstaller with the arguments in folder and expects the one
// message of a refused log, which it answers.
void ExpectRefusal(const std::string& uninstaller, const std::string& arguments, const std::string& folder,
                   const std::string& text) {
    TestProcess run = TestProcess::Start(uninstaller, arguments, folder);
    ASSERT_TRUE(run.started());
    MessageBoxView box;
    ASSERT_TRUE(WaitForMessageBox(box, run.id())) << arguments;
    EXPECT_EQ(box.title, "Uninstall");
    EXPECT_EQ(box.text, text) << arguments;
    AnswerMessageBox(box, IDOK);
    EXPECT_EQ(run.WaitForExit(5000), 0);
}

// A tampered log reached through other spellings of its folder: a drive
// letter that names C: too, and the short (8.3) names. Each finds the one
// digest and refuses the log; the log as installed is obeyed through them.
TEST_F(UninstallTest, ATamperedLogReachedThroughAnotherSpellingIsRefusedAndTheInstalledOneObeyed) {
    const Product product = LaidProduct("Another Spelling");
    const std::string victim = root_ + "victim.txt";
    const std::string marker = root_ + "ran.txt";
    ASSERT_TRUE(WriteText(victim, "not the product's"));
    UninstallLog tampered = product.log;
    tampered.files.push_back(victim);
    tampered.uninstallProgram = SystemFolder() + "cmd.exe";
    tampered.uninstallParameters = "/c echo x>\"" + marker + "\"";
    ASSERT_TRUE(WriteText(product.LogPath(), FormatUninstallLog(tampered)));
    ASSERT_TRUE(MakeDriveAlias('Q', "C:\\"));
    driveAliases_.push_back('Q');
    const std::string aliased = "Q" + product.folder.substr(1);
    const std::string shortened = ShortPath(product.folder);
    ASSERT_NE(shortened, product.folder) << "no short name";
    const std::set<std::string> before = Tree(root_);

    for (const std::string& folder : {aliased, shortened, "Q" + shortened.substr(1)}) {
        SCOPED_TRACE(folder);
        for (const auto& [arguments, text] :
             {std::pair<std::string, std::string>{"", "Can't find UnInstall.INF!"},
              {"/Uninstall 0", "Fatal error with UnInstall.INF!"},
              {"/Uninstall 0 \"" + folder + "UnInstall.inf\"", "Fatal error with UnInstall.INF!"}}) {
            ExpectRefusal(folder + "UnInstall.exe", arguments, folder, text);
            EXPECT_EQ(Tree(root_), before) << arguments;
            EXPECT_TRUE(KeyExists(product.KeyPath()));
            EXPECT_TRUE(DigestExists(product.LogPath()));
        }
    }
    EXPECT_TRUE(Tree(temp_).empty());

    ASSERT_TRUE(WriteText(product.LogPath(), FormatUninstallLog(product.log)));
    Product throughAlias = product;
    throughAlias.folder = aliased;
    const RemovalOutcome outcome = Uninstall(throughAlias, false);
    EXPECT_EQ(outcome.lines, AllRemovedLines(product));
    EXPECT_FALSE(FolderExists(product.folder));
    EXPECT_TRUE(FileExists(victim));
    EXPECT_FALSE(FileExists(marker));
}

// An installation made before digests, or a log someone edited since its
// digest went: obeyed only while the product's registration names this
// uninstaller, without its program, and only for the product's folder and
// the shortcuts in the shell's shortcut folders. Every other line shows
// "-- " and stays as it is.
TEST_F(UninstallTest, ALogWithoutADigestIsObeyedOnlyUnderItsRegistrationAndOnlyWithinItsFolderAndTheShortcutFolders) {
    Product product = NewProduct("Legacy", root_ + "Legacy\\");
    product.withDigest = false;
    const std::string top = product.folder.substr(0, product.folder.size() - 1);
    const std::string marker = root_ + "ran.txt";
    const std::string programs = ShellFolder(CSIDL_PROGRAMS);
    const std::string programFiles = ShellFolder(CSIDL_PROGRAM_FILES);
    const std::string desktop = ShellFolder(CSIDL_DESKTOPDIRECTORY);
    const std::string vendor = programFiles + "Uninstall Test Vendor";
    const std::string otherApp = "C:\\Uninstall Test OtherApp";
    const std::string group = programs + "Uninstall Test Legacy";
    for (const std::string& folder : {vendor, otherApp, group}) {
        CreateDirectoryA(folder.c_str(), nullptr);
        extraFolders_.push_back(folder + "\\");
    }
    for (int i = 0; i < 30; ++i) ASSERT_TRUE(WriteText(otherApp + "\\" + std::to_string(i) + ".dat", "another program's"));
    // What others own, as an edited log lists it: a library of the system, a
    // file in another program's folder, another vendor's program, a document
    // on the desktop.
    const std::vector<std::string> foreign = {SystemFolder() + "uninstall-test-legacy.dll", otherApp + "\\0.dat",
                                              vendor + "\\other.exe", desktop + "Uninstall Test Legacy letter.txt"};
    // The product's own shortcuts.
    const std::vector<std::string> shortcuts = {desktop + "Uninstall Test Legacy.lnk", group + "\\Legacy.lnk"};
    extraFiles_ = {foreign[0], foreign[3], shortcuts[0]};
    product.log.files = {product.folder + "a.txt", product.folder + "bin\\tool.exe"};
    product.log.files.insert(product.log.files.end(), foreign.begin(), foreign.end());
    product.log.files.insert(product.log.files.end(), shortcuts.begin(), shortcuts.end());
    // Deepest first, as the removal takes them whatever the log's order.
    const std::vector<std::string> foreignFolders = {group, programs.substr(0, programs.size() - 1),
                                                     ShortPath(programFiles.substr(0, programFiles.size() - 1)),
                                                     ShortPath(WindowsFolder()), vendor, otherApp};
    product.log.folders = {product.folder + "bin"};
    product.log.folders.insert(product.log.folders.end(), foreignFolders.begin(), foreignFolders.end());
    product.log.folders.push_back(top);
    product.log.uninstallProgram = SystemFolder() + "cmd.exe";
    product.log.uninstallParameters = "/c echo x>\"" + marker + "\"";
    Lay(product);

    // Its line 1 names this product, whose registration is another
    // uninstaller's, or which has none: refused, and nothing changes.
    const std::set<std::string> before = Tree(root_);
    const std::set<std::string> otherAppBefore = Tree(otherApp + "\\");
    for (const bool registered : {true, false}) {
        SCOPED_TRACE(registered ? "another uninstaller's registration" : "no registration");
        if (registered) {
            WriteRegistration(product.log.productName, root_ + "Elsewhere\\UnInstall.EXE");
        } else {
            DeleteRegistration(product.log.productName);
        }
        for (const auto& [arguments, text] : {std::pair<const char*, const char*>{"", "Can't find UnInstall.INF!"},
                                              {"/Uninstall 0", "Fatal error with UnInstall.INF!"}}) {
            ExpectRefusal(product.Uninstaller(), arguments, product.folder, text);
        }
        EXPECT_EQ(Tree(root_), before);
        EXPECT_EQ(KeyExists(product.KeyPath()), registered) << "a registration was deleted";
        for (const std::string& file : product.log.files) EXPECT_TRUE(FileExists(file)) << file;
    }
    EXPECT_TRUE(Tree(temp_).empty());

    WriteRegistration(product.log.productName, product.folder + product.base + ".EXE");
    const RemovalOutcome outcome = Uninstall(product, false);
    std::vector<std::string> expected;
    for (const std::string& file : product.log.files) {
        const bool others = std::find(foreign.begin(), foreign.end(), file) != foreign.end();
        expected.push_back((others ? "-- " : "") + file);
    }
    expected.push_back("  ");
    expected.push_back(product.folder + "bin\\");
    for (const std::string& folder : foreignFolders) expected.push_back("-- " + folder + "\\");
    expected.push_back(top + "\\");
    EXPECT_EQ(outcome.lines, expected);
    EXPECT_FALSE(FileExists(marker)) << "the log's program ran";
    for (const std::string& file : foreign) EXPECT_TRUE(FileExists(file)) << file;
    for (const std::string& file : shortcuts) EXPECT_FALSE(FileExists(file)) << file;
    EXPECT_EQ(Tree(otherApp + "\\"), otherAppBefore);
    EXPECT_TRUE(FolderExists(group + "\\"));
    EXPECT_FALSE(FolderExists(product.folder));
}

// The self-delete batch of the uninstaller's temporary folder, "" when none.
std::string FindBatch(const std::string& temp) {
    for (const std::string& path : Tree(temp)) {
        // Compares the last eight characters with BatchSuffix, so the number must match the
        // suffix's length. A path of eight characters or fewer is passed over first, because
        // size() - 8 needs that many.
        if (path.size() > 8 && path.compare(path.size() - 8, 8, BatchSuffix) == 0) return path;
    }
    return std::string();
}

TEST_F(UninstallTest, TheTemporaryCopiesCannotBeChangedWhileHeldAndAChangedCopyIsNotObeyed) {
    const Product product = LaidProduct("Swap");
    const std::string top = product.log.folders.front();
    ASSERT_TRUE(WriteText(product.folder + "foreign.txt", "asks the folder question"));

    // While the removal run works, its batch lies in the folder of its copies,
    // which is for administrators and the system only, and its batch and its
    // own program cannot be written or deleted by another program, nor the
    // batch renamed (the running program may be, as on Windows, which changes
    // nothing it runs).
    bool checked = false;
    Uninstall(product, true, {{top, true}}, false, [&] {
        const std::string batch = FindBatch(temp_);
        ASSERT_FALSE(batch.empty());
        const std::string copies = FolderPart(batch);
        EXPECT_EQ(FolderPart(WithoutTrailingBackslash(copies)), temp_);
        EXPECT_EQ(batch, SelfDeleteBatchPath(copies));
        ASSERT_TRUE(IsProcessElevated());
        const std::string rights = ReadFolderRights(WithoutTrailingBackslash(copies));
        ASSERT_FALSE(rights.empty());
        EXPECT_EQ(rights.find(";WD)"), std::string::npos) << rights;
        EXPECT_EQ(rights.find(";BU)"), std::string::npos) << rights;
        // Windows keeps the rights as given; Wine maps them to the folder's
        // Unix mode, which then differs from that of a folder made with
        // inherited rights.
        if (rights.rfind("D:P", 0) == 0) {
            EXPECT_EQ(rights, "D:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)");
        } else {
            EXPECT_NE(rights, ReadFolderRights(WithoutTrailingBackslash(temp_))) << rights;
        }
        const std::string program = copies + "UnInstall.exe";
        for (const std::string& copy : {batch, program}) {
            UniqueFile writer(CreateFileA(copy.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                          nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
            EXPECT_FALSE(writer) << copy << " could be written";
            EXPECT_FALSE(DeleteFileA(copy.c_str())) << copy << " could be deleted";
        }
        EXPECT_FALSE(MoveFileA(batch.c_str(), (batch + ".old").c_str())) << "the batch could be renamed";
        checked = true;
    });
    EXPECT_TRUE(checked);
    EXPECT_TRUE(TempFolderEmptiesSoon());
    EXPECT_FALSE(FolderExists(product.folder));

    // A removal run whose copy of the log was changed refuses it; one whose
    // batch was changed removes the product but does not start that batch:
    // it removes the copies now or, the running one, at the next restart.
    Product again = NewProduct("Swap Again", root_ + "Swap Again\\");
    again.log.files = {again.folder + "a.txt"};
    again.log.folders = {again.folder.substr(0, again.folder.size() - 1)};
    Lay(again);
    const std::string victim = root_ + "victim.txt";
    ASSERT_TRUE(WriteText(victim, "not the product's"));
    const std::string marker = root_ + "batch-ran.txt";
    UninstallLog swapped = again.log;
    swapped.files.push_back(victim);
    const std::string copies = temp_ + "~PBSWAP.TMP\\";
    CreateDirectoryA(copies.c_str(), nullptr);
    ASSERT_TRUE(CopyFileA(ProgramPath("UnInstall.exe").c_str(), (copies + "UnInstall.exe").c_str(), FALSE));
    ASSERT_TRUE(WriteText(SelfDeleteBatchPath(copies), "@echo off\r\necho x>\"" + marker + "\"\r\n"));
    const std::string arguments = "/Uninstall 0 \"" + again.LogPath() + "\"";

    ASSERT_TRUE(WriteText(copies + "UnInstall.INF", FormatUninstallLog(swapped)));
    TestProcess refused = TestProcess::Start(copies + "UnInstall.exe", arguments, copies);
    MessageBoxView box;
    ASSERT_TRUE(WaitForMessageBox(box, refused.id()));
    EXPECT_EQ(box.text, "Fatal error with UnInstall.INF!");
    AnswerMessageBox(box, IDOK);
    EXPECT_EQ(refused.WaitForExit(5000), 0);
    EXPECT_TRUE(FileExists(victim));
    EXPECT_TRUE(KeyExists(again.KeyPath()));

    ASSERT_TRUE(WriteText(copies + "UnInstall.INF", FormatUninstallLog(again.log)));
    TestProcess removal = TestProcess::Start(copies + "UnInstall.exe", arguments, copies);
    HWND window = nullptr;
    ASSERT_TRUE(WaitUntil([&] {
        window = WaitForWindow(again.log.productName, removal.id(), 0);
        return window != nullptr && IsEnabled(FindControl(window, uninstall_id::CloseButton));
    }, 20000));
    Click(FindControl(window, uninstall_id::CloseButton));
    EXPECT_EQ(removal.WaitForExit(5000), 0);
    EXPECT_FALSE(FolderExists(again.folder));
    EXPECT_FALSE(KeyExists(again.KeyPath()));
    Sleep(2000);
    EXPECT_FALSE(FileExists(marker)) << "a changed batch was started";
    EXPECT_TRUE(FileExists(victim));
    EXPECT_FALSE(FileExists(copies + "UnInstall.INF"));
    EXPECT_FALSE(FileExists(SelfDeleteBatchPath(copies)));
    // The running program could not go: it and then its folder go at the restart.
    for (const std::string& left : {copies + "UnInstall.exe", WithoutTrailingBackslash(copies)}) {
        EXPECT_NE(GetFileAttributesA(left.c_str()), INVALID_FILE_ATTRIBUTES) << left;
        EXPECT_TRUE(SetForRemovalAtRestart(left)) << left;
        Win32FileSystemPort().CancelRemovalAtRestart(left);
        EXPECT_FALSE(SetForRemovalAtRestart(left)) << left;
    }
}

// A program named as one the batch runs, planted in the temporary folder
// where anyone may write, and a file that another program holds open in the
// copies' folder for a while, so that the folder's removal is tried again
// after pauses from that temporary folder: only the system's own program
// runs, and the folder goes once the file is let go.
TEST_F(UninstallTest, TheFoldersRemovalIsTriedAgainAndRunsNoProgramPlantedInTheTemporaryFolder) {
    const std::string marker = root_ + "planted-ran.txt";
    const std::string planted = temp_ + "ping.bat";
    ASSERT_TRUE(WriteText(planted, "@echo x>\"" + marker + "\"\r\n"));
    Product product = NewProduct("Planted", root_ + "Planted\\");
    product.log.files = {product.folder + "a.txt"};
    product.log.folders = {WithoutTrailingBackslash(product.folder)};
    Lay(product);

    std::string batch;
    std::unique_ptr<HeldFile> held;
    Uninstall(product, false, {}, false, [&] {
        batch = FindBatch(temp_);
        ASSERT_FALSE(batch.empty());
        ASSERT_TRUE(WriteText(FolderPart(batch) + "looked-into.txt", "held by another program"));
        held.reset(new HeldFile(FolderPart(batch) + "looked-into.txt", INFINITE));
        ASSERT_TRUE(held->held());
    });
    ASSERT_TRUE(held);
    const std::string copies = FolderPart(batch);
    // Once the copy of the program is gone, the batch has ended and the
    // folder's removal is being tried, again and again after pauses.
    EXPECT_TRUE(WaitUntil([&] { return !FileExists(copies + "UnInstall.exe"); }, 20000));
    Sleep(2500);
    EXPECT_TRUE(FolderExists(copies));
    held.reset();
    EXPECT_TRUE(WaitUntil([&] { return Tree(temp_) == std::set<std::string>{planted}; }, 20000))
        << "the temporary folder stays behind";
    EXPECT_FALSE(FileExists(marker)) << "the planted program was run";
}

// Runs with WINEDLLOVERRIDES=uxtheme=n,b: without it Wine takes its built-in
// library whatever lies in the folder, and the test would pass for any program.
TEST(UninstallPlantedLibraries, AThemeLibraryPlantedBesideTheUninstallerIsNotLoaded) {
    const std::string folder = FreshFolder("uninstall-planted");
    // Tests the test itself: if a load by name did not take the planted file, an absent marker
    // would prove nothing about the uninstaller.
    ASSERT_EQ(PlantLibraries(folder, {"uxtheme.dll"}), "")
        << "a load by name must take the planted file: run with WINEDLLOVERRIDES=uxtheme=n,b";
    ASSERT_TRUE(CopyFileA(ProgramPath("UnInstall.exe").c_str(), (folder + "UnInstall.exe").c_str(), FALSE));
    const std::string marker = folder + "uxtheme.dll.loaded";

    // Without a log the uninstaller shows its message box: a window, themed where the system themes it.
    TestProcess run = TestProcess::Start(folder + "UnInstall.exe", "", folder);
    MessageBoxView box;
    ASSERT_TRUE(WaitForMessageBox(box, run.id()));
    AnswerMessageBox(box, IDOK);
    EXPECT_EQ(run.WaitForExit(5000), 0);
    EXPECT_FALSE(FileExists(marker));
    // This test has no fixture, so it deletes its folder itself.
    DeleteTree(folder);
}

// ---- installed by the real Setup.exe ----


LanguageTexts EnglishTexts() {
    LanguageTexts t;
    t.languageName = "English";
    t.introText = "Welcome";
    t.directoryLabel = "Folder";
    t.progressLabel = "Installing";
    t.nextText = "Next";
    t.backText = "Back";
    // The walk through the wizard waits for the Next button to bear this text, so both must change
    // together.
    t.installText = "Install";
    t.finishButtonText = "Finish";
    t.cancelText = "Cancel";
    t.cancelQuestion = "Stop?";
    t.confirmText = "Remove %1?";
    t.closeText = "Done";
    // With the product's name in place of %1 this becomes the name of the shortcut whose .lnk file
    // the test looks for in the program group.
    t.uninstallShortcutName = "Remove %1";
    t.folderQuestion = "Delete this folder?";
    t.programGroupOption = "Program group";
    t.desktopOption = "Desktop";
    t.quickLaunchOption = "Quick Launch";
    t.askFoldersText = "Ask about folders";
    t.yesText = "Yes";
    t.noText = "No";
    return t;
}

bool WriteOnePack(const std::string& path, const std::vector<std::pair<std::string, std::string>>& files) {
    Win32FilePort port;
    PackWriter writer(port);
    std::string error;
    if (!writer.Create(path, error)) return false;
    for (const auto& [name, content] : files) {
        // Stops at the first entry that cannot be added and reports it through the result; the
        // reason stays in the local error string.
        PackEntryResult result;
        if (!writer.Add(PackEntryInfo{name, 1076144703, FILE_ATTRIBUTE_ARCHIVE},
                        reinterpret_cast<const unsigned char*>(content.data()), content.size(), PackWriteOptions(),
                        result, error)) {
            return false;
        }
    }
    writer.Close();
    return true;
}

// One component for the installation folder, with a program group shortcut
// to its app.exe.
SetupSettings OneComponentSettings(const std::string& productName, const std::string& installDir) {
    SetupSettings settings;
    settings.productName = productName;
    settings.createUninstaller = 1;
    settings.languages = {EnglishTexts()};
    settings.installDirectory = installDir;
    ComponentEntry component;
    component.name = {"Program"};
    component.destination = "%Install%\\";
    component.selected = 1;
    component.changeable = 1;
    component.size = 1000;
    component.overwriteMode = 2;
    settings.components = {component};
    ShortcutEntry shortcut;
    shortcut.name = {"App"};
    shortcut.target = "%Install%\\app.exe";
    settings.programGroupShortcuts = {shortcut};
    return settings;
}

// A setup folder: the Settings, the one pack of these files and UnInstall.exe.
void MakeSetupFolder(const std::string& setupFolder, const SetupSettings& settings,
                     const std::vector<std::pair<std::string, std::string>>& files) {
    CreateDirectoryA(setupFolder.c_str(), nullptr);
    std::vector<unsigned char> bytes;
    std::string error;
    ASSERT_TRUE(WriteSettings(settings, bytes, error)) << error;
    ASSERT_TRUE(WriteBytes(setupFolder + "Settings", bytes));
    ASSERT_TRUE(WriteOnePack(setupFolder + "1", files));
    ASSERT_TRUE(CopyFileA(ProgramPath("UnInstall.exe").c_str(), (setupFolder + "UnInstall.exe").c_str(), FALSE));
}

// The installation, through the wizard as a user walks it: the folder typed
// in, the program group box set as asked.
void InstallThroughTheWizard(const std::string& setupFolder, const std::string& productName,
                             const std::string& installDir, bool programGroup) {
    using namespace wizard_id;
    TestProcess setup = TestProcess::Start(ProgramPath("Setup.exe"), "", setupFolder);
    ASSERT_TRUE(setup.started());
    HWND wizard = WaitForWindow(productName, setup.id());
    ASSERT_NE(wizard, nullptr);
    auto control = [&](int id) { return FindControl(wizard, id); };
    auto next = [&] {
        ASSERT_TRUE(WaitUntil([&] { return IsEnabled(control(Next)); }));
        Click(control(Next));
    };
    ASSERT_TRUE(WaitUntil([&] { return IsShown(control(IntroBox)); }));
    next();
    ASSERT_TRUE(WaitUntil([&] { return IsShown(control(DirectoryField)); }));
    SetEditText(control(DirectoryField), installDir);
    next();
    ASSERT_TRUE(WaitUntil([&] { return IsShown(control(ProgramGroupBox)); }));
    if (IsChecked(control(ProgramGroupBox)) != programGroup) Click(control(ProgramGroupBox));
    ASSERT_TRUE(WaitUntil([&] { return IsChecked(control(ProgramGroupBox)) == programGroup; }));
    ASSERT_TRUE(WaitUntil([&] { return WindowText(control(Next)) == "Install"; }));
    next();
    ASSERT_TRUE(WaitUntil([&] { return !IsEnabled(control(Back)) && IsEnabled(control(Next)); }, 60000));
    next();
    EXPECT_EQ(setup.WaitForExit(20000), 0);
}

// The product as its installations left it, from its log.
Product InstalledProduct(const std::string& installDir) {
    Product installed;
    installed.folder = installDir;
    std::string logText;
    EXPECT_TRUE(ReadText(installDir + "UnInstall.inf", logText));
    installed.log = ParseUninstallLog(logText, true);
    return installed;
}

TEST_F(UninstallTest, AProductInstalledBySetupIsRemovedByItsOwnUninstaller) {
    const Product named = NewProduct("Installed", root_);
    const std::string installDir = root_ + "Installed App\\Main\\";
    const SetupSettings settings = OneComponentSettings(named.log.productName, installDir);
    const std::string setupFolder = root_ + "setup\\";
    ASSERT_NO_FATAL_FAILURE(MakeSetupFolder(setupFolder, settings,
                                            {{"app.exe", "the program"},
                                             {"docs\\readme.txt", "read me"},
                                             {"data\\more\\deep.dat", std::string(5000, 'x')}}));

    const std::string programs = ShellFolder(2);
    const std::string group = programs + settings.productName + "\\";
    extraFolders_.push_back(group);
    const std::set<std::string> treeBefore = Tree(root_);
    // Other tests make and remove program groups of their own meanwhile:
    // what is compared is everything of this fixture's products, whose
    // names all begin alike.
    auto ours = [](const std::set<std::string>& tree) {
        std::set<std::string> paths;
        for (const std::string& path : tree) {
            if (path.find("Uninstall Test ") != std::string::npos) paths.insert(path);
        }
        return paths;
    };
    const std::set<std::string> programsBefore = ours(Tree(programs));
    ASSERT_FALSE(KeyExists(named.KeyPath()));

    ASSERT_NO_FATAL_FAILURE(InstallThroughTheWizard(setupFolder, settings.productName, installDir, true));
    ASSERT_TRUE(FileExists(installDir + "UnInstall.exe"));
    ASSERT_TRUE(KeyExists(named.KeyPath()));
    const Product installed = InstalledProduct(installDir);
    ASSERT_EQ(installed.log.productName, settings.productName);
    ASSERT_FALSE(installed.log.folders.empty());
    EXPECT_TRUE(FileExists(group + "Remove " + settings.productName + ".lnk"));
    const std::vector<std::string> createdFolders = {group.substr(0, group.size() - 1), installDir + "docs",
                                                     installDir + "data\\more", installDir + "data",
                                                     installDir.substr(0, installDir.size() - 1),
                                                     root_ + "Installed App"};
    for (const std::string& folder : createdFolders) {
        EXPECT_NE(std::find(installed.log.folders.begin(), installed.log.folders.end(), folder),
                  installed.log.folders.end())
            << folder;
    }

    const RemovalOutcome outcome = Uninstall(installed, false);
    EXPECT_EQ(outcome.lines, AllRemovedLines(installed));
    EXPECT_TRUE(outcome.questions.empty());
    EXPECT_TRUE(TempFolderEmptiesSoon());
    EXPECT_EQ(Tree(root_), treeBefore);
    EXPECT_EQ(ours(Tree(programs)), programsBefore);
    EXPECT_FALSE(FolderExists(group));
    EXPECT_FALSE(KeyExists(named.KeyPath()));
}

// Program Files is a protected tree: a folder in it goes only when it is
// empty. A re-installation that adds subfolders lists them in its merged log
// partly behind the earlier installation's folders, the installation folder
// among them; they all go, the installation folder after them.
TEST_F(UninstallTest, AReinstallationThatAddedSubfoldersToAProductInProgramFilesLeavesNothing) {
    const Product named = NewProduct("Reinstalled", root_);
    const std::string vendor = ShellFolder(CSIDL_PROGRAM_FILES) + "Uninstall Test Vendor\\";
    const std::string installDir = vendor + "Reinstalled\\";
    DeleteTree(vendor);
    extraFolders_.push_back(vendor);
    const std::set<std::string> programFilesBefore = Tree(ShellFolder(CSIDL_PROGRAM_FILES));
    const SetupSettings settings = OneComponentSettings(named.log.productName, installDir);
    const std::vector<std::pair<std::string, std::string>> first = {{"app.exe", "the program"},
                                                                    {"docs\\readme.txt", "read me"}};
    std::vector<std::pair<std::string, std::string>> second = first;
    second.insert(second.end(), {{"plugins\\extra\\tool.dll", "a plug-in"}, {"data\\sample.dat", "a sample"}});
    for (const auto& files : {first, second}) {
        const std::string setupFolder = root_ + (files.size() == first.size() ? "setup1\\" : "setup2\\");
        ASSERT_NO_FATAL_FAILURE(MakeSetupFolder(setupFolder, settings, files));
        ASSERT_NO_FATAL_FAILURE(InstallThroughTheWizard(setupFolder, settings.productName, installDir, false));
    }
    ASSERT_TRUE(FileExists(installDir + "plugins\\extra\\tool.dll"));
    const Product installed = InstalledProduct(installDir);
    const std::vector<std::string>& folders = installed.log.folders;
    const auto at = [&](const std::string& folder) { return std::find(folders.begin(), folders.end(), folder); };
    ASSERT_NE(at(WithoutTrailingBackslash(installDir)), folders.end());
    ASSERT_NE(at(installDir + "plugins"), folders.end());
    ASSERT_LT(at(WithoutTrailingBackslash(installDir)), at(installDir + "plugins"))
        << "the merged log lists the installation folder before a new subfolder";

    const RemovalOutcome outcome = Uninstall(installed, false);
    EXPECT_TRUE(outcome.questions.empty());
    std::vector<std::string> expected = installed.log.files;
    expected.insert(expected.end(), {"  ", installDir + "data\\", installDir + "docs\\", installDir + "plugins\\extra\\",
                                     installDir + "plugins\\", installDir, vendor});
    EXPECT_EQ(outcome.lines, expected);
    EXPECT_FALSE(FolderExists(installDir)) << "the empty installation folder stays behind";
    EXPECT_FALSE(FolderExists(vendor));
    EXPECT_EQ(Tree(ShellFolder(CSIDL_PROGRAM_FILES)), programFilesBefore);
    EXPECT_TRUE(TempFolderEmptiesSoon());
    EXPECT_FALSE(KeyExists(named.KeyPath()));
}

// ---- removals without a person ----

// A run of the uninstaller and the removal run it started, with every
// top-level window of either, shown or not, seen while they ran.
struct WatchedRun {
    struct Window {
        std::string title;
        bool hasProgressList = false;
    };
    long exitCode = -1;
    std::set<DWORD> processes;
    std::map<HWND, Window> windows;

    std::string Windows() const {
        std::string text;
        for (const auto& [window, seen] : windows) text += "\"" + seen.title + "\" ";
        return text;
    }
};

BOOL CALLBACK NoteWindow(HWND window, LPARAM parameter) {
    auto* run = reinterpret_cast<WatchedRun*>(parameter);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    // The system's own input-method window comes with a program's first window.
    if (run->processes.count(owner) != 0 && ClassName(window) != "IME") {
        WatchedRun::Window& seen = run->windows[window];
        seen.title = WindowTitle(window);
        if (FindControl(window, uninstall_id::ProgressList) != nullptr) seen.hasProgressList = true;
    }
    return TRUE;
}

// The uninstallers the watched processes started.
void NoteStartedRuns(WatchedRun& run) {
    UniqueFile snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot) return;
    PROCESSENTRY32 entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32First(snapshot.get(), &entry); more; more = Process32Next(snapshot.get(), &entry)) {
        if (run.processes.count(entry.th32ParentProcessID) != 0 && EqualIgnoringCase(entry.szExeFile, "UnInstall.exe")) {
            run.processes.insert(entry.th32ProcessID);
        }
    }
}

// Starts the uninstaller and looks at its processes' windows until it ends.
WatchedRun RunWatched(const std::string& program, const std::string& arguments, const std::string& folder) {
    WatchedRun run;
    TestProcess process = TestProcess::Start(program, arguments, folder);
    EXPECT_TRUE(process.started()) << arguments;
    if (!process.started()) return run;
    run.processes.insert(process.id());
    const DWORD start = GetTickCount();
    for (;;) {
        const bool ended = process.HasExited();
        NoteStartedRuns(run);
        EnumWindows(NoteWindow, reinterpret_cast<LPARAM>(&run));
        if (ended || GetTickCount() - start > 60000) break;
        Sleep(5);
    }
    run.exitCode = process.WaitForExit(0);
    return run;
}

// The lines of a run's log, after its byte order mark.
std::vector<std::string> RunLogLines(const std::string& path) {
    std::string text;
    std::vector<std::string> lines;
    if (!ReadText(path, text) || text.compare(0, 3, "\xEF\xBB\xBF") != 0) return lines;
    for (std::size_t at = 3, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2) {
        lines.push_back(text.substr(at, end - at));
    }
    return lines;
}

// Whether each expected line stands in the log, in this order.
::testing::AssertionResult HoldsInOrder(const std::vector<std::string>& lines, const std::vector<std::string>& expected) {
    auto at = lines.begin();
    for (const std::string& line : expected) {
        at = std::find(at, lines.end(), line);
        if (at == lines.end()) {
            std::string log;
            for (const std::string& held : lines) log += "\n  " + held;
            return ::testing::AssertionFailure() << "no line \"" << line << "\" in its place in the log:" << log;
        }
        ++at;
    }
    return ::testing::AssertionSuccess();
}

class UninstallUnattendedTest : public UninstallTest {
protected:
    void SetUp() override {
        UninstallTest::SetUp();
        logs_ = FreshProductRoot(std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                                 " logs");
        extraFolders_.push_back(logs_);
    }

    // A product of a.txt and sub\b.txt in a folder of its own, laid.
    Product LaidProductWithSubfolder(const std::string& tag) {
        Product product = NewProduct(tag, root_ + tag + "\\");
        product.log.files = {product.folder + "a.txt", product.folder + "sub\\b.txt"};
        product.log.folders = {product.folder + "sub", WithoutTrailingBackslash(product.folder)};
        Lay(product);
        return product;
    }

    // The installation's log as the uninstaller names it: by its own name.
    static std::string LogAsNamed(const Product& product) { return product.folder + product.base + ".INF"; }

    std::string FolderQuestionLine(const Product& product, const std::string& folder) const {
        return "Question: " + product.log.productName + ": " + product.log.folderQuestion + " " + folder;
    }

    std::string logs_;   // the runs' logs, outside the products' folders
};

constexpr const char* NobodyAnswersNo = "Answer: No (nobody asked: the folder and what it holds stay)";

TEST_F(UninstallUnattendedTest, ASilentRemovalShowsNoWindowAndTellsItsCallerHowItEndedInItsCodeAndLog) {
    struct Case {
        const char* tag;
        bool fileHeldOpen;
        long exitCode;
    };
    for (const Case& c : {Case{"Removed", false, 0}, Case{"Held", true, 3}}) {
        SCOPED_TRACE(c.tag);
        const Product product = LaidProductWithSubfolder(c.tag);
        const std::string held = product.folder + "sub\\b.txt";
        std::unique_ptr<HeldFile> holder;
        if (c.fileHeldOpen) {
            holder.reset(new HeldFile(held, 60000));
            ASSERT_TRUE(holder->held());
        }
        const std::string log = logs_ + c.tag + " removal.log";
        const WatchedRun run = RunWatched(product.Uninstaller(), "/mode:silent \"/log:" + log + "\"", product.folder);
        holder.reset();

        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_EQ(run.processes.size(), 2u) << "the confirmation run and the removal run it waited for";
        EXPECT_TRUE(run.windows.empty()) << run.Windows();
        EXPECT_FALSE(KeyExists(product.KeyPath()));
        EXPECT_FALSE(FileExists(product.folder + "a.txt"));
        EXPECT_FALSE(FileExists(product.Uninstaller())) << "the program the caller started goes too";
        EXPECT_EQ(FolderExists(product.folder), c.fileHeldOpen);
        EXPECT_TRUE(TempFolderEmptiesSoon());

        const std::vector<std::string> lines = RunLogLines(log);
        ASSERT_FALSE(lines.empty()) << log;
        EXPECT_NE(lines.front().find("/mode:silent"), std::string::npos) << lines.front();
        std::vector<std::string> expected = {"Log " + LogAsNamed(product) + ": verified: whole, and its digest matches",
                                             "Registration removed: HKEY_LOCAL_MACHINE\\" + product.KeyPath()};
        for (const std::string& file : product.log.files) expected.push_back((file == held && c.fileHeldOpen ? "-- " : "") + file);
        if (c.fileHeldOpen) {
            expected.insert(expected.end(), {FolderQuestionLine(product, product.folder + "sub"), NobodyAnswersNo});
        } else {
            expected.insert(expected.end(), {product.folder + "sub\\", product.folder});
        }
        const std::string code = c.fileHeldOpen ? "3" : "0";
        expected.insert(expected.end(), {"Removal run's exit code: " + code, "Exit code: " + code});
        EXPECT_TRUE(HoldsInOrder(lines, expected));
        EXPECT_EQ(lines.back(), "Exit code: " + code);
    }
}

// The removal run that the confirmation run started from the program, once there.
DWORD StartedRemovalRun(DWORD confirmationRun) {
    UniqueFile snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot) return 0;
    PROCESSENTRY32 entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32First(snapshot.get(), &entry); more; more = Process32Next(snapshot.get(), &entry)) {
        if (entry.th32ParentProcessID == confirmationRun && EqualIgnoringCase(entry.szExeFile, "UnInstall.exe")) {
            return entry.th32ProcessID;
        }
    }
    return 0;
}

// The caller learns how the removal ended once it is over, not once the
// self-delete batch has taken over the temporary folder: with the log's copy
// held by another program, which keeps the batch from deleting it, the
// removal run still waits for the batch when the confirmation run has ended
// with the code, the product gone and the run's log complete.
TEST_F(UninstallUnattendedTest, ASilentRemovalTellsItsCallerBeforeTheTemporaryCopiesAreTakenOver) {
    struct Case {
        const char* tag;
        bool fileHeldOpen;
        long exitCode;
    };
    for (const Case& c : {Case{"Told", false, 0}, Case{"Told Held", true, 3}}) {
        SCOPED_TRACE(c.tag);
        const Product product = LaidProductWithSubfolder(c.tag);
        std::unique_ptr<HeldFile> holder;
        if (c.fileHeldOpen) {
            holder.reset(new HeldFile(product.folder + "sub\\b.txt", 60000));
            ASSERT_TRUE(holder->held());
        }
        const std::string log = logs_ + c.tag + " removal.log";
        TestProcess confirmation =
            TestProcess::Start(product.Uninstaller(), "/mode:silent \"/log:" + log + "\"", product.folder);
        ASSERT_TRUE(confirmation.started());
        // The batch is the last of the copies written.
        std::string batch;
        ASSERT_TRUE(WaitUntil([&] { return !(batch = FindBatch(temp_)).empty(); }, 20000));
        UniqueFile logCopy(CreateFileA((FolderPart(batch) + product.base + ".inf").c_str(), GENERIC_READ,
                                             FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(logCopy) << "the log's copy could not be held";
        DWORD removalId = 0;
        ASSERT_TRUE(WaitUntil([&] { return (removalId = StartedRemovalRun(confirmation.id())) != 0; }, 20000));
        AdoptedProcess removalRun(removalId);

        EXPECT_EQ(confirmation.WaitForExit(30000), c.exitCode);
        EXPECT_EQ(removalRun.WaitForExit(0), -1) << "the caller was told only at the removal run's end";
        holder.reset();
        EXPECT_FALSE(KeyExists(product.KeyPath()));
        EXPECT_FALSE(FileExists(product.folder + "a.txt"));
        EXPECT_FALSE(FileExists(product.Uninstaller()));
        EXPECT_EQ(FolderExists(product.folder), c.fileHeldOpen);
        const std::vector<std::string> lines = RunLogLines(log);
        const std::string code = c.fileHeldOpen ? "3" : "0";
        EXPECT_TRUE(HoldsInOrder(lines, {product.folder + "a.txt", "Removal run's exit code: " + code,
                                         "Exit code: " + code}));
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), "Exit code: " + code);

        logCopy.reset();
        EXPECT_EQ(removalRun.WaitForExit(20000), c.exitCode);
        EXPECT_TRUE(TempFolderEmptiesSoon());
    }
}

TEST_F(UninstallUnattendedTest, UnattendedShowsTheRemovalWindowAloneAndKeepsAFolderThatStillHoldsFiles) {
    const Product product = LaidProductWithSubfolder("Unattended");
    ASSERT_TRUE(WriteText(product.folder + "sub\\theirs.txt", "made by the user"));
    const std::string log = logs_ + "unattended.log";
    const WatchedRun run = RunWatched(product.Uninstaller(), "/mode:unattended \"/log:" + log + "\"", product.folder);

    EXPECT_EQ(run.exitCode, 0) << "a folder kept by the answer that loses nothing is no failure";
    ASSERT_EQ(run.windows.size(), 1u) << run.Windows();
    EXPECT_EQ(run.windows.begin()->second.title, product.log.productName);
    EXPECT_TRUE(run.windows.begin()->second.hasProgressList);
    EXPECT_TRUE(FileExists(product.folder + "sub\\theirs.txt"));
    EXPECT_FALSE(FileExists(product.folder + "sub\\b.txt"));
    EXPECT_FALSE(FileExists(product.Uninstaller()));
    EXPECT_FALSE(KeyExists(product.KeyPath()));
    const std::string top = WithoutTrailingBackslash(product.folder);
    EXPECT_TRUE(HoldsInOrder(RunLogLines(log), {FolderQuestionLine(product, product.folder + "sub"), NobodyAnswersNo,
                                                FolderQuestionLine(product, top), NobodyAnswersNo, "Exit code: 0"}));
    EXPECT_TRUE(TempFolderEmptiesSoon());
}

TEST_F(UninstallUnattendedTest, AWrongSwitchOrARefusedOrUnwritableLogEndsWithOneAndChangesNothing) {
    Product product = LaidProduct("Refused");
    std::string laidLog;
    ASSERT_TRUE(ReadText(product.LogPath(), laidLog));
    UninstallLog changed = product.log;
    changed.files.push_back(WindowsFolder() + "\\win.ini");
    const std::set<std::string> laid = Tree(root_);
    struct Case {
        const char* what;
        std::string arguments;
        bool logChanged;
    };
    const std::string log = logs_ + "refused.log";
    const Case cases[] = {
        {"a wrong switch", "/mode:silent /x:1", false},
        {"a switch of Setup", "/mode:silent /dir:C:\\x", false},
        {"a wrong mode", "/mode:quiet", false},
        {"a log that cannot be created", "/mode:silent \"/log:" + logs_ + "no folder\\r.log\"", false},
        {"a changed log", "/mode:silent \"/log:" + log + "\"", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(WriteText(product.LogPath(), c.logChanged ? FormatUninstallLog(changed) : laidLog));
        const WatchedRun run = RunWatched(product.Uninstaller(), c.arguments, product.folder);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.windows.empty()) << run.Windows();
        EXPECT_EQ(run.processes.size(), 1u) << "no removal run";
        EXPECT_EQ(Tree(root_), laid);
        EXPECT_TRUE(KeyExists(product.KeyPath()));
        EXPECT_TRUE(DigestExists(product.LogPath()));
        EXPECT_TRUE(Tree(temp_).empty());
    }
    EXPECT_TRUE(HoldsInOrder(RunLogLines(log), {"Log " + LogAsNamed(product) + ": refused: it does not match its digest",
                                                "Message: Can't find UnInstall.INF!", "Exit code: 1"}));

    // Without a mode the person is told which switch is wrong.
    ASSERT_TRUE(WriteText(product.LogPath(), laidLog));
    TestProcess run = TestProcess::Start(product.Uninstaller(), "/x:1", product.folder);
    MessageBoxView box;
    ASSERT_TRUE(WaitForMessageBox(box, run.id()));
    EXPECT_EQ(box.title, "Uninstall");
    EXPECT_NE(box.text.find("/x:1: no such switch"), std::string::npos) << box.text;
    AnswerMessageBox(box, IDOK);
    EXPECT_EQ(run.WaitForExit(5000), 1);
    EXPECT_EQ(Tree(root_), laid);
}

TEST_F(UninstallUnattendedTest, HelpNamesTheSwitchesAndTheExitCodesOnTheCallersOutputAndChangesNothing) {
    const Product product = LaidProduct("Help");
    const std::set<std::string> laid = Tree(root_);
    SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
    UniqueHandle readEnd;
    UniqueHandle writeEnd;
    ASSERT_TRUE(CreatePipe(readEnd.put(), writeEnd.put(), &inheritable, 0));
    SetHandleInformation(readEnd.get(), HANDLE_FLAG_INHERIT, 0);
    TestProcess run = TestProcess::StartWithStandardHandles(product.Uninstaller(), "/help", product.folder, nullptr,
                                                            writeEnd.get(), writeEnd.get());
    ASSERT_TRUE(run.started());
    writeEnd.reset();
    std::string output;
    char chunk[512];
    DWORD got = 0;
    while (ReadFile(readEnd.get(), chunk, sizeof chunk, &got, nullptr) && got != 0) output.append(chunk, got);
    EXPECT_EQ(run.WaitForExit(5000), 0);
    for (const char* named : {"/mode:silent", "/mode:unattended", "/log:FILE", "/help", "\r\n0\t", "\r\n1\t",
                              "\r\n3\t", "\r\n6\t"}) {
        EXPECT_NE(output.find(named), std::string::npos) << named << " in\n" << output;
    }
    EXPECT_EQ(Tree(root_), laid);
    EXPECT_TRUE(KeyExists(product.KeyPath()));
}

}  // namespace
}  // namespace suite
