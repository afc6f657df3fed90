/*
 * Lets a test drive another process's windows from outside. A TestProcess starts the program and
 * its id narrows the window searches; the handles found are then passed to the functions that read
 * or act. Reads of controls go out as messages with a time limit, while clicks and keys are
 * posted, so their effect has to be waited for, mostly by polling through WaitUntil. A failed read
 * comes back as an empty string, a zero, false or -1 and not as an error of its own. HeldKey goes
 * through the X display instead, because posted key messages do not change the key state that
 * GetAsyncKeyState reports.
 */
#include "tests/support/user_driver.h"

#include <vector>

#include "tests/support/test_files.h"

namespace suite::driver {
namespace {

// The limit holds for one message, so a function that sends several can take a multiple of it.
constexpr UINT SendTimeoutMs = 5000;

// A message to a window of another process, given up on when that process
// does not answer in time.
LRESULT SendWithTimeout(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The return value of the call tells only whether the window answered; the answer itself
    // arrives in result.
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutA(window, message, wParam, lParam, SMTO_ABORTIFHUNG | SMTO_BLOCK, SendTimeoutMs,
                             &result)) {
        // LB_ERR and CB_ERR are -1 too, so callers handle a time-out and a refused list message
        // with the same test.
        return -1;
    }
    return static_cast<LRESULT>(result);
}

// The enumeration hands its callback a single LPARAM, so the filter and the results travel
// together in one struct. EnumWindows returns only after the last callback, which lets the struct
// live on the caller's stack.
struct WindowSearch {
    DWORD processId;
    bool hiddenToo;
    std::vector<HWND> found;
};

BOOL CALLBACK CollectTopWindow(HWND window, LPARAM parameter) {
    auto* search = reinterpret_cast<WindowSearch*>(parameter);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if ((search->processId == 0 || owner == search->processId) && (search->hiddenToo || IsWindowVisible(window))) {
        search->found.push_back(window);
    }
    return TRUE;
}

struct ControlSearch {
    int id;
    HWND found;
};

// EnumChildWindows also walks the children of children, so a control nested in a page is found.
// The first match ends the walk; without one, found stays null.
BOOL CALLBACK FindChildById(HWND window, LPARAM parameter) {
    auto* search = reinterpret_cast<ControlSearch*>(parameter);
    if (GetDlgCtrlID(window) == search->id) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

BOOL CALLBACK CollectChild(HWND window, LPARAM parameter) {
    reinterpret_cast<std::vector<HWND>*>(parameter)->push_back(window);
    return TRUE;
}

// Asks for the length first and then for the text, with one byte more for the terminator: "Next"
// answers 4 and gets a buffer of 5. An empty text and a window that does not answer both give an
// empty string.
std::string SendGetWindowText(HWND window) {
    LRESULT length = SendWithTimeout(window, WM_GETTEXTLENGTH, 0, 0);
    if (length <= 0) return std::string();
    std::vector<char> buffer(static_cast<std::size_t>(length) + 1, '\0');
    length = SendWithTimeout(window, WM_GETTEXT, buffer.size(), reinterpret_cast<LPARAM>(buffer.data()));
    if (length < 0) return std::string();
    return std::string(buffer.data());
}

// A list item's text. Wine hands the item of another process's list back in
// UTF-16 even to the ANSI call, so ask in UTF-16 and convert.
std::string SendGetItemText(HWND window, UINT lengthMessage, UINT textMessage, WPARAM item) {
    // Neither text message carries a buffer size, so the length must be known before the text is
    // asked for. Lists and combo boxes share this code and differ only in the two message numbers.
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutW(window, lengthMessage, item, 0, SMTO_ABORTIFHUNG | SMTO_BLOCK, SendTimeoutMs,
                             &length) ||
        static_cast<LRESULT>(length) <= 0) {
        return std::string();
    }
    std::vector<wchar_t> wide(static_cast<std::size_t>(length) + 1, L'\0');
    DWORD_PTR copied = 0;
    if (!SendMessageTimeoutW(window, textMessage, item, reinterpret_cast<LPARAM>(wide.data()),
                             SMTO_ABORTIFHUNG | SMTO_BLOCK, SendTimeoutMs, &copied) ||
        static_cast<LRESULT>(copied) < 0) {
        return std::string();
    }
    wide.back() = L'\0';
    // With -1 as the input length the count includes the terminator: "OK" gives 3 and is cut back
    // to 2 below. So 1 means an empty text and 0 a failed conversion.
    const int bytes = WideCharToMultiByte(CP_ACP, 0, wide.data(), -1, nullptr, 0, nullptr, nullptr);
    if (bytes <= 1) return std::string();
    std::string text(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(CP_ACP, 0, wide.data(), -1, &text[0], bytes, nullptr, nullptr);
    text.resize(static_cast<std::size_t>(bytes) - 1);
    return text;
}

// Empties the calling thread's queue and returns without waiting for more. HeldKey needs it
// because its window belongs to the test's own thread, which runs no message loop while it polls.
void HandleWaitingMessages() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

// The high bit is the key's present state; the low bit, which may tell of an earlier press, is
// masked out.
bool KeyIsDown(int virtualKey) { return (GetAsyncKeyState(virtualKey) & 0x8000) != 0; }

constexpr const char* Xdotool = "Z:\\usr\\bin\\xdotool";

}  // namespace

TestProcess TestProcess::Start(const std::string& program, const std::string& arguments,
                               const std::string& folder) {
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    return StartWith(program, arguments, folder, startup, FALSE);
}

TestProcess TestProcess::StartWithStandardHandles(const std::string& program, const std::string& arguments,
                                                  const std::string& folder, HANDLE input, HANDLE output,
                                                  HANDLE error) {
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input;
    startup.hStdOutput = output;
    startup.hStdError = error;
    // The handles must be inherited as well as named in the start-up information, or their values
    // would mean nothing in the new process.
    return StartWith(program, arguments, folder, startup, TRUE);
}

TestProcess TestProcess::StartWith(const std::string& program, const std::string& arguments,
                                   const std::string& folder, STARTUPINFOA& startup, BOOL inheritHandles) {
    TestProcess process;
    std::string commandLine = "\"" + program + "\"";
    if (!arguments.empty()) commandLine += " " + arguments;
    // CreateProcessA takes the command line as a writable buffer, hence the copy with its own
    // terminator.
    std::vector<char> mutableLine(commandLine.begin(), commandLine.end());
    mutableLine.push_back('\0');
    PROCESS_INFORMATION info = {};
    if (!CreateProcessA(program.c_str(), mutableLine.data(), nullptr, nullptr, inheritHandles, 0, nullptr,
                        folder.empty() ? nullptr : folder.c_str(), &startup, &info)) {
        return process;
    }
    // Owned only so that the thread's handle is closed on return; the process runs on without it.
    const UniqueHandle thread(info.hThread);
    process.process_.reset(info.hProcess);
    process.processId_ = info.dwProcessId;
    return process;
}

// -1 also stands for a process that was never started, and a program that exits with 0xFFFFFFFF
// reads the same.
long TestProcess::WaitForExit(DWORD timeoutMs) {
    if (!process_) return -1;
    if (WaitForSingleObject(process_.get(), timeoutMs) != WAIT_OBJECT_0) return -1;
    DWORD code = 0;
    GetExitCodeProcess(process_.get(), &code);
    return static_cast<long>(code);
}

bool TestProcess::HasExited() const {
    return !process_ || WaitForSingleObject(process_.get(), 0) == WAIT_OBJECT_0;
}

void TestProcess::Kill() {
    if (process_ && !HasExited()) {
        TerminateProcess(process_.get(), 99);
        // TerminateProcess only begins the ending, so this waits for the process to be gone before
        // the test goes on, for example to delete its files. A later WaitForExit then gives 99.
        WaitForSingleObject(process_.get(), 5000);
    }
}

std::vector<HWND> TopWindows(DWORD processId, bool hiddenToo) {
    WindowSearch search{processId, hiddenToo, {}};
    EnumWindows(CollectTopWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND WaitForWindow(const std::string& title, DWORD processId, DWORD timeoutMs) {
    HWND found = nullptr;
    WaitUntil([&] {
        for (HWND window : TopWindows(processId)) {
            // WindowTitle and not WindowText: this loop visits windows of other programs too when
            // processId is 0, and a message to a busy one could use up the time limit.
            if (WindowTitle(window) == title) {
                found = window;
                return true;
            }
        }
        return false;
    }, timeoutMs);
    return found;
}

bool WaitForWindowGone(HWND window, DWORD timeoutMs) {
    return WaitUntil([&] { return !IsWindow(window) || !IsWindowVisible(window); }, timeoutMs);
}

HWND FindControl(HWND top, int id) {
    ControlSearch search{id, nullptr};
    EnumChildWindows(top, FindChildById, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND WaitForControl(HWND top, int id, DWORD timeoutMs) {
    HWND found = nullptr;
    WaitUntil([&] { return (found = FindControl(top, id)) != nullptr; }, timeoutMs);
    return found;
}

// Goes by messages because GetWindowTextA does not fetch the text of a control in another process.
std::string WindowText(HWND window) { return SendGetWindowText(window); }

std::string WindowTitle(HWND window) {
    char title[512] = {};
    GetWindowTextA(window, title, sizeof title);
    return title;
}

std::string ClassName(HWND window) {
    char name[256] = {};
    GetClassNameA(window, name, sizeof name);
    return name;
}

bool IsEnabled(HWND window) { return IsWindowEnabled(window) != FALSE; }
bool IsShown(HWND window) { return IsWindowVisible(window) != FALSE; }
// A time-out gives -1, which is not BST_CHECKED, so a box that does not answer reads as unchecked.
bool IsChecked(HWND checkBox) { return SendWithTimeout(checkBox, BM_GETCHECK, 0, 0) == BST_CHECKED; }

int ListBoxCount(HWND listBox) {
    const LRESULT count = SendWithTimeout(listBox, LB_GETCOUNT, 0, 0);
    return count < 0 ? 0 : static_cast<int>(count);
}

std::vector<std::string> ListBoxLines(HWND listBox) {
    std::vector<std::string> lines;
    const LRESULT count = SendWithTimeout(listBox, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        // An item that cannot be read still adds an empty string, so positions in the result match
        // those in the list. A count of -1 skips the loop.
        lines.push_back(SendGetItemText(listBox, LB_GETTEXTLEN, LB_GETTEXT, static_cast<WPARAM>(i)));
    }
    return lines;
}

// -1 means that nothing is selected or that the box did not answer.
int ComboSelection(HWND comboBox) { return static_cast<int>(SendWithTimeout(comboBox, CB_GETCURSEL, 0, 0)); }

std::vector<std::string> ComboLines(HWND comboBox) {
    std::vector<std::string> lines;
    const LRESULT count = SendWithTimeout(comboBox, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        lines.push_back(SendGetItemText(comboBox, CB_GETLBTEXTLEN, CB_GETLBTEXT, static_cast<WPARAM>(i)));
    }
    return lines;
}

void SelectComboItem(HWND comboBox, int index) {
    SendWithTimeout(comboBox, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

std::vector<std::string> ChildTexts(HWND window) {
    std::vector<HWND> children;
    EnumChildWindows(window, CollectChild, reinterpret_cast<LPARAM>(&children));
    std::vector<std::string> texts;
    for (HWND child : children) texts.push_back(WindowText(child));
    return texts;
}

COLORREF ClientPixel(HWND window, int x, int y) {
    // The window stays top-most afterwards; nothing here puts it back.
    SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    POINT point = {x, y};
    ClientToScreen(window, &point);
    const UniqueWindowDc screen = GetWindowDc(nullptr);
    return GetPixel(screen.get(), point.x, point.y);
}

// A message sent after this can be handled before the posted click, so wait for the click's effect
// before reading a state that it changes.
void Click(HWND button) { PostMessageA(button, BM_CLICK, 0, 0); }

void SetEditText(HWND edit, const std::string& text) {
    SendWithTimeout(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

// The low word of lParam is the repeat count, the scan code starts at bit 16, and bits 30 and 31
// mark a release. Escape, with scan code 1, gives 0x00010001 down and 0xC0010001 up.
void PressKey(HWND window, WORD virtualKey) {
    const UINT scanCode = MapVirtualKeyA(virtualKey, 0);
    PostMessageA(window, WM_KEYDOWN, virtualKey, 1 | (scanCode << 16));
    PostMessageA(window, WM_KEYUP, virtualKey, 1 | (scanCode << 16) | (3u << 30));
}

void Close(HWND window) { PostMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0); }

// The time limit applies to each of the two waits, so the call can take about twice as long. The
// result is true once a box is found, even if its title never came; the title is then empty.
bool WaitForMessageBox(MessageBoxView& box, DWORD processId, DWORD timeoutMs) {
    box = MessageBoxView();
    const bool found = WaitUntil([&] {
        for (HWND window : TopWindows(processId)) {
            if (ClassName(window) == "#32770") {
                box.window = window;
                return true;
            }
        }
        return false;
    }, timeoutMs);
    if (!found) return false;

    // A box that appears right after its program did not look at its messages
    // for a while (a five-second retry) answers nothing until its thread is
    // no longer taken for hung: its title is read until it comes. Every box of
    // the suite has one.
    WaitUntil([&] {
        box.title = WindowText(box.window);
        return !box.title.empty();
    }, timeoutMs);
    std::vector<HWND> children;
    EnumChildWindows(box.window, CollectChild, reinterpret_cast<LPARAM>(&children));
    for (HWND child : children) {
        const std::string kind = ClassName(child);
        const int id = GetDlgCtrlID(child);
        if (kind == "Button" && IsWindowVisible(child)) box.buttons.push_back(id);
        // The message text is the static control with identifier 0xFFFF.
        if (kind == "Static" && (id & 0xFFFF) == 0xFFFF) box.text = WindowText(child);
    }
    return true;
}

bool AnswerMessageBox(const MessageBoxView& box, int buttonId, DWORD timeoutMs) {
    // GetDlgItem looks only at direct children; a button the box does not have gives false at
    // once, without a wait.
    HWND button = GetDlgItem(box.window, buttonId);
    if (button == nullptr) return false;
    Click(button);
    return WaitForWindowGone(box.window, timeoutMs);
}

// The order matters: the catcher must be on screen before the pointer moves to its middle, 32,32,
// and the key goes down there. Without a catcher no key is pressed, and held() stays false.
HeldKey::HeldKey(const std::string& keyName, int virtualKey) : keyName_(keyName), virtualKey_(virtualKey) {
    constexpr int Size = 64;
    catcher_.reset(CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, "STATIC", "HeldKey", WS_POPUP | WS_VISIBLE, 0,
                                   0, Size, Size, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr));
    if (!catcher_) return;
    SetForegroundWindow(catcher_.get());
    HandleWaitingMessages();
    const std::string middle = std::to_string(Size / 2);
    pressed_ = StartUnixProgram(std::string(Xdotool) + " mousemove " + middle + " " + middle + " keydown " + keyName_);
    // The key reaches Windows as the catcher's thread reads its X events.
    held_ = pressed_ && WaitUntil([&] {
        HandleWaitingMessages();
        return KeyIsDown(virtualKey_);
    }, 5000);
}

// May be called early and again by the destructor, as pressed_ lets the key up be sent once. The
// catcher goes last because it has to receive that event. Call it on the thread that made the
// object, since only that thread gets the catcher's messages.
void HeldKey::Release() {
    if (pressed_) {
        StartUnixProgram(std::string(Xdotool) + " keyup " + keyName_);
        WaitUntil([&] {
            HandleWaitingMessages();
            return !KeyIsDown(virtualKey_);
        }, 5000);
        pressed_ = false;
        held_ = false;
    }
    catcher_.reset();
}

// folder must end with a backslash, as names are appended to it directly. The probe is copied
// there too, because a program's own folder comes early in the search for a library loaded by
// name. After a failure, the files copied so far stay.
std::string PlantLibraries(const std::string& folder, const std::vector<std::string>& names) {
    const std::string probe = folder + "dll_probe.exe";
    if (!CopyFileA(TestProgramPath("dll_probe.exe").c_str(), probe.c_str(), FALSE)) return "dll_probe.exe not copied";
    for (const std::string& name : names) {
        if (!CopyFileA(TestProgramPath("planted_library.dll").c_str(), (folder + name).c_str(), FALSE)) {
            return name + " not copied";
        }
    }
    for (const std::string& name : names) {
        TestProcess loader = TestProcess::Start(probe, name, folder);
        // Anything but exit code 0 ends here, including a probe that did not start or did not
        // finish in time.
        if (loader.WaitForExit() != 0) return name + ": dll_probe.exe did not load it";
        // The exit code alone does not tell which library was loaded, so the mark is checked too:
        // for version.dll it is version.dll.loaded. It is deleted so that it does not stay among
        // the test's files.
        const std::string marker = folder + name + ".loaded";
        if (!FileExists(marker)) return name + ": a load by name did not take the planted file";
        if (!DeleteFileA(marker.c_str())) return name + ": its mark of the load stays";
    }
    return std::string();
}

}  // namespace suite::driver
