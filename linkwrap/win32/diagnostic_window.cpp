/*
 * Shows the transcript in a rich edit control above a button and handles their messages. Open has
 * to succeed first: AppendText and WaitForContinue test the handles it sets and otherwise return
 * at once. The control itself holds the transcript, and each append reads it back, extends it and
 * writes it again. WaitForContinue dispatches messages until WindowProc, reached through that same
 * dispatch, calls EndWait and so sets the flag the loop tests.
 */
#include "linkwrap/win32/diagnostic_window.h"

#include <richedit.h>

#include "common/win32/system_library.h"
#include "linkwrap/transcript.h"

namespace suite::linkwrap {
namespace {

constexpr const char* WindowClassName = "LinkWrapDiagnostic";
constexpr DWORD WindowStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;  // fixed size, no minimise or maximise
constexpr DWORD TextAreaStyle =
    WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL;

// CreateWindowExA takes a child's identifier in its menu parameter; INT_PTR widens the number to
// pointer size first.
HMENU ControlId(int id) { return reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)); }

}  // namespace

DiagnosticWindow::~DiagnosticWindow() {
    // The window goes first: a class cannot be unregistered while a window of it exists, and the
    // rich edit library must stay loaded as long as its control lives.
    window_.reset();
    if (classRegistered_) UnregisterClassA(WindowClassName, GetModuleHandleA(nullptr));
}

void DiagnosticWindow::Open() {
    HINSTANCE instance = GetModuleHandleA(nullptr);

    // Rich edit 2.0, else 1.0, from the system directory only: never a copy
    // of that name planted beside the program or in the current folder.
    const char* textAreaClass = "RichEdit20A";
    // Loading the library registers its window class, so this must come before the control is
    // created, and textAreaClass must name the class of the library that was loaded.
    richEdit_.reset(LoadSystemLibrary("RICHED20.DLL"));
    if (!richEdit_) {
        textAreaClass = "RICHEDIT";
        richEdit_.reset(LoadSystemLibrary("RICHED32.DLL"));
        if (!richEdit_) return;
    }

    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    // A system colour may stand in for a brush here if its index is raised by one.
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = WindowClassName;
    classRegistered_ = RegisterClassA(&windowClass) != 0;
    if (!classRegistered_) return;

    // The layout gives the client area, so the caption and border are added around it. Left and
    // top turn negative, which is why the size is taken as differences.
    RECT frame = {0, 0, DiagnosticClientWidth, DiagnosticClientHeight};
    AdjustWindowRect(&frame, WindowStyle, FALSE);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    const int x = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
    const int y = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
    // The last argument, this, reaches WindowProc with WM_NCCREATE.
    window_.reset(CreateWindowExA(0, WindowClassName, DiagnosticTitle, WindowStyle, x, y, width, height, nullptr,
                                  nullptr, instance, this));
    if (!window_) return;

    textArea_ = CreateWindowExA(WS_EX_CLIENTEDGE, textAreaClass, "", TextAreaStyle, TextAreaX, TextAreaY,
                                TextAreaWidth, TextAreaHeight, window_.get(), ControlId(TextAreaId), instance,
                                nullptr);
    button_ = CreateWindowExA(0, "BUTTON", ContinueCaption, WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON,
                              ContinueButtonX, ContinueButtonY, ContinueButtonWidth, ContinueButtonHeight,
                              window_.get(), ControlId(ContinueButtonId), instance, nullptr);
    // Without both controls the window is given up. Destroying it destroys a child that was made,
    // so the plain handles only need clearing.
    if (textArea_ == nullptr || button_ == nullptr) {
        window_.reset();
        textArea_ = button_ = nullptr;
        return;
    }
    SendMessageA(textArea_, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
    // The control's own limit must hold the whole transcript.
    SendMessageA(textArea_, EM_EXLIMITTEXT, 0, static_cast<LPARAM>(TranscriptBufferSize));
    {
        const UniqueWindowDc device = GetWindowDc(textArea_);
        SendMessageA(textArea_, EM_SETTARGETDEVICE, reinterpret_cast<WPARAM>(device.get()), -1);
    }

    // The button stays disabled except during a wait.
    EnableWindow(button_, FALSE);
    ShowWindow(window_.get(), SW_SHOWNORMAL);
    UpdateWindow(window_.get());
}

void DiagnosticWindow::AppendText(const std::string& text) {
    if (textArea_ == nullptr) return;
    // The whole content is read back, so anything typed into the text area
    // stays part of the transcript.
    const int length = GetWindowTextA(textArea_, transcript_.data(), static_cast<int>(transcript_.size()));
    // A length of 0, from an empty control or a failed read, counts as an empty transcript.
    const std::string content = AppendWithinLimit(
        std::string_view(transcript_.data(), length > 0 ? static_cast<std::size_t>(length) : 0), text,
        TranscriptBufferSize);
    SetWindowTextA(textArea_, content.c_str());
    // Keep the newest line in view; positions past the end select the end.
    const auto end = static_cast<WPARAM>(content.size());
    SendMessageA(textArea_, EM_SETSEL, end, static_cast<LPARAM>(end));
    SendMessageA(textArea_, EM_SCROLLCARET, 0, 0);
    // Lets the window repaint now, as nothing else services it until the next append or wait.
    HandleWaitingEvents();
}

void DiagnosticWindow::WaitForContinue() {
    if (!window_) return;
    waiting_ = true;
    // Cleared for each wait, so that the press that ended the first one does not end the second.
    continueRequested_ = false;
    EnableWindow(button_, TRUE);
    MSG message;
    while (!continueRequested_) {
        const BOOL got = GetMessageA(&message, nullptr, 0, 0);
        // 0 means WM_QUIT and -1 an error; neither leaves a message to dispatch, so the wait ends
        // without a press.
        if (got == 0 || got == -1) break;
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    waiting_ = false;
    EnableWindow(button_, FALSE);
}

void DiagnosticWindow::Close() {
    window_.reset();
    // The controls died with their parent; with the handles cleared, a later AppendText does
    // nothing.
    textArea_ = button_ = nullptr;
}

void DiagnosticWindow::HandleWaitingEvents() {
    MSG message;
    // Unlike GetMessageA, this returns at once when the queue is empty, so an append does not wait
    // for input.
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

LRESULT CALLBACK DiagnosticWindow::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    // Null for messages that arrive before WM_NCCREATE, such as WM_GETMINMAXINFO, hence the tests
    // of self below.
    auto* self = reinterpret_cast<DiagnosticWindow*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    switch (message) {
    case WM_COMMAND:
        // The low word is the control's identifier and the high word its notification, so other
        // button events go to the default handling.
        if (LOWORD(wParam) == ContinueButtonId && HIWORD(wParam) == BN_CLICKED) {
            if (self) self->EndWait();
            return 0;
        }
        break;
    case WM_CLOSE:
        // The close box never closes the window.
        if (self) self->EndWait();
        // Returning here keeps the message from DefWindowProcA, which would destroy the window
        // while window_ still holds its handle.
        return 0;
    default:
        break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace suite::linkwrap
