// make screenshots: walks through the sample product's setup as a user would
// and saves a picture of every window: the wizard's pages, the overwrite
// question of a second installation over the first, and both windows of the
// uninstaller, which then removes it all.
//   docs_screenshots SETUP_FOLDER PICTURE_FOLDER

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/registry.h"
#include "common/uninstall_log.h"
#include "common/win32/unique_handle.h"
#include "common/win32/win32_registry.h"
#include "setup/win32/overwrite_window.h"
#include "setup/wizard_pages.h"
#include "tests/support/test_files.h"
#include "tests/support/user_driver.h"
#include "uninstall/window_ids.h"

namespace {

using namespace suite;
using namespace suite::driver;

constexpr const char* Product = "Sample Viewer";
// The limit for the slow steps: waiting for Next to be enabled, for the files to be installed, for
// the overwrite question and for a process to end.
constexpr DWORD InstallTimeoutMs = 60000;

// The picture folder with its closing backslash. main sets it before the first picture, because
// Picture puts the file name directly behind it.
std::string pictures;

void Say(const std::string& line) {
    // Flushing after each line shows the progress at once, even when the output goes into a pipe.
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// The window as the screen shows it, into PICTURE_FOLDER\name.bmp.
bool Picture(HWND window, const std::string& name) {
    // The picture is copied from the screen, so any window lying above this one would appear in
    // it. The flags keep the place, size and focus as they are, and the zeros are ignored.
    SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    Sleep(500);  // the controls repaint
    RECT r = {};
    GetWindowRect(window, &r);
    // The rectangle includes the frame and title bar and is in screen coordinates, so its corner
    // also serves as the source of the copy.
    const int width = r.right - r.left, height = r.bottom - r.top;
    UniqueWindowDc screen = GetWindowDc(nullptr);
    UniqueMemoryDc memory(CreateCompatibleDC(screen.get()));
    UniqueBitmap bitmap(CreateCompatibleBitmap(screen.get(), width, height));
    if (!screen || !memory || !bitmap) return false;
    {
        // GetDIBits needs a bitmap that is not selected into a device context. The inner block
        // ends the selection before the pixels are read.
        SelectedObject selected = SelectInto(memory.get(), bitmap.get());
        BitBlt(memory.get(), 0, 0, width, height, screen.get(), r.left, r.top, SRCCOPY);
    }
    BITMAPINFOHEADER info = {};
    info.biSize = sizeof info;
    info.biWidth = width;
    // A positive height asks for the rows from bottom to top, the usual order in a bitmap file.
    info.biHeight = height;
    info.biPlanes = 1;
    info.biBitCount = 24;
    // Rows are padded to a multiple of 4 bytes: a width of 501 needs 1503 bytes and gets 1504.
    const int rowBytes = (width * 3 + 3) & ~3;
    std::vector<unsigned char> pixels(static_cast<std::size_t>(rowBytes) * static_cast<std::size_t>(height));
    // At 24 bits per pixel there is no colour table, so the header alone can stand in for the
    // BITMAPINFO.
    GetDIBits(memory.get(), bitmap.get(), 0, static_cast<UINT>(height), pixels.data(),
              reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS);
    SetWindowPos(window, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);

    BITMAPFILEHEADER file = {};
    // Stored low byte first, this gives the letters BM that open a bitmap file.
    file.bfType = 0x4D42;
    // The pixels follow the two headers directly, at 14 + 40 = 54 bytes.
    file.bfOffBits = sizeof file + sizeof info;
    file.bfSize = static_cast<DWORD>(file.bfOffBits + pixels.size());
    std::vector<unsigned char> bytes(sizeof file + sizeof info + pixels.size());
    std::memcpy(bytes.data(), &file, sizeof file);
    std::memcpy(bytes.data() + sizeof file, &info, sizeof info);
    std::copy(pixels.begin(), pixels.end(), bytes.begin() + sizeof file + sizeof info);
    Say("picture " + name);
    return WriteBytes(pictures + name + ".bmp", bytes);
}

// One run of the setup program, from its start to its exit, together with its main window. Callers
// check ok() first, since the other calls need the window.
class Wizard {
public:
    explicit Wizard(const std::string& folder) {
        process_ = TestProcess::Start(folder + "Setup.exe", "", folder);
        // Searching by process keeps a window of the same title in another program from being
        // taken.
        window_ = WaitForWindow(Product, process_.id());
    }
    bool ok() const { return window_ != nullptr; }
    HWND Control(int id) const { return FindControl(window_, id); }
    // The control is looked up again on each try, so one that is created only with its page is
    // still found.
    bool WaitShown(int id) const { return WaitUntil([&] { return IsShown(Control(id)); }); }
    // True means that the button was clicked, not that the next page is there; callers wait for a
    // control of that page afterwards.
    bool Next() const {
        HWND next = Control(wizard_id::Next);
        if (!WaitUntil([&] { return IsEnabled(next); }, InstallTimeoutMs)) return false;
        Click(next);
        return true;
    }
    // Next alone proves nothing, as it is enabled on earlier pages too. Together with a disabled
    // Back it marks the finished installation.
    bool WaitInstalled() const {
        return WaitUntil([&] { return !IsEnabled(Control(wizard_id::Back)) && IsEnabled(Control(wizard_id::Next)); },
                         InstallTimeoutMs);
    }
    HWND window() const { return window_; }
    TestProcess& process() { return process_; }

private:
    TestProcess process_;
    HWND window_ = nullptr;
};

// Each step waits for a control that belongs to the new page before taking its picture, so the
// picture cannot show the page before it. The numbers in the names keep the files in the order of
// the walk.
bool FirstInstallation(const std::string& folder) {
    Wizard setup(folder);
    if (!setup.ok() || !setup.WaitShown(wizard_id::LanguageList)) return false;
    Picture(setup.window(), "1-language");
    // Index 1 is the second entry. It is chosen after the first picture, which shows the list as
    // it opens.
    SelectComboItem(setup.Control(wizard_id::LanguageList), 1);
    if (!setup.Next() || !setup.WaitShown(wizard_id::IntroBox)) return false;
    Picture(setup.window(), "2-intro");
    if (!setup.Next() || !setup.WaitShown(wizard_id::DirectoryField)) return false;
    Picture(setup.window(), "3-directory");
    if (!setup.Next() || !setup.WaitShown(wizard_id::ProgramGroupBox)) return false;
    Picture(setup.window(), "4-shortcuts");
    if (!setup.Next() || !setup.WaitShown(wizard_id::ProgressList) || !setup.WaitInstalled()) return false;
    Picture(setup.window(), "5-installing");
    if (!setup.Next() || !setup.WaitShown(wizard_id::FinishBox)) return false;
    Picture(setup.window(), "6-finish");
    // This last click is on the finish page and ends the program, whose exit code then decides the
    // result.
    setup.Next();
    return setup.process().WaitForExit(InstallTimeoutMs) == 0;
}

// The same product again: its program file is there, and the component asks.
bool SecondInstallation(const std::string& folder) {
    Wizard setup(folder);
    if (!setup.ok() || !setup.WaitShown(wizard_id::LanguageList)) return false;
    // Four clicks lead past the language, introduction, directory and shortcut pages, as in the
    // first installation.
    for (int page = 0; page < 4; ++page) {
        if (!setup.Next()) return false;
        // Next can still be enabled on the old page right after a click, so the pause gives the
        // new page time to appear.
        Sleep(300);
    }
    HWND question = nullptr;
    WaitUntil([&] {
        // The question is a top-level window of its own in the setup process. It is told from the
        // wizard by its handle and from other windows by its Yes button.
        for (HWND w : TopWindows(setup.process().id())) {
            if (w != setup.window() && FindControl(w, overwrite_id::Yes) != nullptr) question = w;
        }
        return question != nullptr;
    }, InstallTimeoutMs);
    if (question == nullptr) return false;
    Picture(question, "7-overwrite");
    // Answering for all files at once keeps further questions from holding up the rest of the
    // installation.
    Click(FindControl(question, overwrite_id::NoAll));
    if (!setup.WaitInstalled()) return false;
    setup.Next();
    // If the finish page does not appear in time, the click is left out and the wait for the exit
    // decides.
    if (setup.WaitShown(wizard_id::FinishBox)) setup.Next();
    return setup.process().WaitForExit(InstallTimeoutMs) == 0;
}

bool Uninstallation() {
    Win32RegistryPort registry;
    const std::string key = std::string(UninstallKeyPrefix) + Product;
    std::string uninstaller = RegistryReadValue(registry, HkeyLocalMachine, key, "UninstallString", "");
    // Takes the path from between the quotes: in \"C:\\U.exe\" with its quotes the second one is
    // at index 9, so 8 characters from index 1 are kept. An unquoted value is used whole.
    if (uninstaller.size() > 1 && uninstaller.front() == '"') uninstaller = uninstaller.substr(1, uninstaller.find('"', 1) - 1);
    TestProcess confirmation = TestProcess::Start(uninstaller, "", "");
    HWND window = WaitForWindow(Product, confirmation.id());
    if (window == nullptr || WaitForControl(window, uninstall_id::Yes) == nullptr) return false;
    Picture(window, "8-uninstall-confirm");
    Click(FindControl(window, uninstall_id::Yes));
    // The first window has the same title as the next one, so its process must be gone before the
    // search below.
    confirmation.WaitForExit();
    // The removal runs in a process of its own whose id is not known here, so the window is found
    // by its title alone.
    HWND removal = WaitForWindow(Product);
    if (removal == nullptr) return false;
    HWND close = WaitForControl(removal, uninstall_id::CloseButton);
    // Close becomes enabled when the removal is done, so the picture shows the complete list.
    if (close == nullptr || !WaitUntil([&] { return IsEnabled(close); }, InstallTimeoutMs)) return false;
    Picture(removal, "9-uninstall-removal");
    Click(close);
    return WaitForWindowGone(removal);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: docs_screenshots SETUP_FOLDER PICTURE_FOLDER\n");
        return 2;
    }
    std::string folder = argv[1];
    if (folder.back() != '\\') folder += '\\';
    pictures = argv[2];
    if (pictures.back() != '\\') pictures += '\\';
    Win32RegistryPort registry;
    // Removes the registration an earlier run may have left, so that the uninstaller path read
    // later comes from this run.
    RegistryDeleteKeyTree(registry, HkeyLocalMachine, std::string(UninstallKeyPrefix) + Product, "");
    // The order is fixed: the second installation needs the files of the first to raise its
    // question, and the uninstallation needs the registration they leave. The first step that
    // fails ends the walk.
    if (!FirstInstallation(folder)) {
        Say("the first installation did not go through");
        return 1;
    }
    if (!SecondInstallation(folder)) {
        Say("the second installation did not go through");
        return 1;
    }
    if (!Uninstallation()) {
        Say("the uninstallation did not go through");
        return 1;
    }
    Say("all pictures taken");
    return 0;
}
