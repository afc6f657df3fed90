#pragma once
// Drives a program under test as a user would: finds its windows by title and
// its controls by identifier, clicks, types, presses keys and reads what the
// windows show. Every wait has a time limit; nothing here blocks on a busy
// program, because a click that opens a modal box in it must not hang the test.

#include <windows.h>

#include <string>
#include <vector>

#include "common/win32/unique_handle.h"

namespace suite::driver {

constexpr DWORD DefaultTimeoutMs = 15000;

// A program started for a test; ended when this goes out of scope.
class TestProcess {
public:
    TestProcess() = default;
    TestProcess(TestProcess&&) = default;
    TestProcess& operator=(TestProcess&&) = default;
    ~TestProcess() { Kill(); }

    // Starts program with the given command-line arguments (already quoted as
    // needed) in folder (empty: the test's own current folder).
    static TestProcess Start(const std::string& program, const std::string& arguments,
                             const std::string& folder);
    // As Start, with the standard handles given to the program through its
    // start-up information (STARTF_USESTDHANDLES). The handles must be
    // inheritable; null ones are passed on as they are.
    static TestProcess StartWithStandardHandles(const std::string& program, const std::string& arguments,
                                                const std::string& folder, HANDLE input, HANDLE output,
                                                HANDLE error);

    bool started() const { return static_cast<bool>(process_); }
    DWORD id() const { return processId_; }
    // The exit code, or -1 when it has not ended within the time limit.
    long WaitForExit(DWORD timeoutMs = DefaultTimeoutMs);
    bool HasExited() const;
    void Kill();

private:
    static TestProcess StartWith(const std::string& program, const std::string& arguments,
                                 const std::string& folder, STARTUPINFOA& startup, BOOL inheritHandles);

    UniqueHandle process_;
    DWORD processId_ = 0;
};

// Plants the stand-in library planted_library.dll in folder under each of
// names and checks that a load by name from there takes it, which Wine does
// only for the libraries its WINEDLLOVERRIDES prefers native. "" when every
// one is planted so; else what went wrong.
std::string PlantLibraries(const std::string& folder, const std::vector<std::string>& names);

// The visible top-level windows of a process (all processes when 0), and
// with hiddenToo the hidden ones as well.
std::vector<HWND> TopWindows(DWORD processId, bool hiddenToo = false);
// Waits for a visible top-level window of that exact title; null on time-out.
HWND WaitForWindow(const std::string& title, DWORD processId = 0, DWORD timeoutMs = DefaultTimeoutMs);
// Waits until the window is closed or hidden; false on time-out.
bool WaitForWindowGone(HWND window, DWORD timeoutMs = DefaultTimeoutMs);

// A descendant of top with that control identifier, or null.
HWND FindControl(HWND top, int id);
// Waits for the control to exist; null on time-out.
HWND WaitForControl(HWND top, int id, DWORD timeoutMs = DefaultTimeoutMs);

std::string WindowText(HWND window);
// A top-level window's title as the system keeps it: read without a message,
// so a program busy with work or a pause cannot hold the caller up.
std::string WindowTitle(HWND window);
std::string ClassName(HWND window);
bool IsEnabled(HWND window);
bool IsShown(HWND window);
bool IsChecked(HWND checkBox);
std::vector<std::string> ListBoxLines(HWND listBox);
// The number of lines, in one message: cheap while the program is busy.
int ListBoxCount(HWND listBox);
int ComboSelection(HWND comboBox);
std::vector<std::string> ComboLines(HWND comboBox);
// Selects a drop-down list's item as the user's choice would, without a notification.
void SelectComboItem(HWND comboBox, int index);
// The texts of every descendant of a window, in window order.
std::vector<std::string> ChildTexts(HWND window);

// The colour the screen shows at a point of window's client area. The window
// is raised above all others first: tests running beside this one show
// their windows in the middle of the same screen.
COLORREF ClientPixel(HWND window, int x, int y);

// Posts a click to a button or check box: returns at once.
void Click(HWND button);
// Replaces an edit field's text.
void SetEditText(HWND edit, const std::string& text);
// Posts a key press and release (VK_RETURN, VK_ESCAPE, ...) to a window.
void PressKey(HWND window, WORD virtualKey);
// Asks the window to close, as its close box does.
void Close(HWND window);

// A message box: its title, its text and its buttons by identifier (IDOK, IDYES, ...).
struct MessageBoxView {
    HWND window = nullptr;
    std::string title;
    std::string text;
    std::vector<int> buttons;
};
// Waits for a message box (a dialog of class "#32770") of a process.
bool WaitForMessageBox(MessageBoxView& box, DWORD processId, DWORD timeoutMs = DefaultTimeoutMs);
// Presses one of its buttons and waits for it to close.
bool AnswerMessageBox(const MessageBoxView& box, int buttonId, DWORD timeoutMs = DefaultTimeoutMs);

// Holds a key of the real keyboard down on the X display that Wine runs on,
// through xdotool, and releases it when it goes out of scope. X sends key
// events only to a window, so a small top-most window of the test's own sits
// under the pointer while the key goes down and up. keyName is xdotool's
// name of the key ("shift"), virtualKey the key Windows reports (VK_SHIFT).
class HeldKey {
public:
    HeldKey(const std::string& keyName, int virtualKey);
    HeldKey(const HeldKey&) = delete;
    HeldKey& operator=(const HeldKey&) = delete;
    ~HeldKey() { Release(); }

    // True once Windows reports the key down.
    bool held() const { return held_; }
    // Lets the key go and waits until Windows reports it up.
    void Release();

private:
    std::string keyName_;
    int virtualKey_;
    UniqueHwnd catcher_;
    bool pressed_ = false;
    bool held_ = false;
};

// Polls a condition every 20 ms until it holds or the time runs out.
template <typename Condition>
bool WaitUntil(Condition condition, DWORD timeoutMs = DefaultTimeoutMs) {
    const DWORD start = GetTickCount();
    for (;;) {
        if (condition()) return true;
        if (GetTickCount() - start >= timeoutMs) return false;
        Sleep(20);
    }
}

}  // namespace suite::driver
