#include "common/win32/gadgets.h"

#include <objbase.h>
#include <richedit.h>
#include <shlobj.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "common/bitmap_file.h"
#include "common/win32/com_ptr.h"
#include "common/win32/system_library.h"

namespace suite::gadgets {
namespace {

constexpr const char* WindowClass = "SuiteWindow";
constexpr const char* ScrollAreaClass = "SuiteScrollArea";
constexpr const char* AreaContentClass = "SuiteAreaContent";

// One key of one top-level window; id is what the resulting event carries as its control.
// SetShortcut keeps the pair of window and key unique.
struct Shortcut {
    HWND window;
    Key key;
    int id;
};

// Belongs to one scroll area and is reached through its GWLP_USERDATA. position is the number of
// pixels of content hidden above the top edge, so the content window stands at y = -position.
struct ScrollState {
    HWND content = nullptr;
    int contentHeight = 0;
    int step = 1;
    int position = 0;
};

// The layer's process-wide state; the programs have one thread. The queue
// is read from its front at nextEvent and emptied whenever it is read to its
// end, which every poll does before it reads new messages.
std::vector<Event> queuedEvents;
std::size_t nextEvent = 0;
std::vector<Shortcut> shortcuts;

HINSTANCE Instance() { return GetModuleHandleA(nullptr); }

HFONT GuiFont() { return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)); }

// Tells this layer's top-level windows from others on the thread by their class name. A name too
// long for the buffer is cut off, which cannot make it equal to the short WindowClass.
bool IsGadgetWindow(HWND window) {
    char name[32] = {};
    return window != nullptr && GetClassNameA(window, name, sizeof name) > 0 && lstrcmpA(name, WindowClass) == 0;
}

// A control's notification, queued for the wait of the program. Clicks on a
// disabled or hidden control are dropped: a user cannot make them, but a
// posted BM_CLICK still reaches the button.
void QueueCommand(WPARAM wParam, LPARAM lParam) {
    HWND control = reinterpret_cast<HWND>(lParam);
    if (control == nullptr) return;  // a menu or accelerator: none of ours
    Event event;
    // The root is stored rather than the direct parent, so a button inside a scroll area is
    // reported under the window the program opened.
    event.window = GetAncestor(control, GA_ROOT);
    // The identifier arrives as 16 bits; going through short restores negative ones, so 0xFFFF
    // becomes -1 and not 65535.
    event.control = static_cast<int>(static_cast<short>(LOWORD(wParam)));
    event.code = HIWORD(wParam);
    if (event.code == BN_CLICKED) {
        if (!IsWindowEnabled(control) || !IsWindowVisible(control)) return;
        event.kind = EventKind::Click;
    } else {
        event.kind = EventKind::Notify;
    }
    queuedEvents.push_back(event);
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_COMMAND:
        QueueCommand(wParam, lParam);
        return 0;
    case WM_CLOSE: {
        // Closing is the program's decision: the close box only reports.
        Event event;
        event.kind = EventKind::CloseBox;
        event.window = window;
        queuedEvents.push_back(event);
        // Returning here keeps the message from DefWindowProcA, which would destroy the window.
        return 0;
    }
    case WM_NCDESTROY:
        // The system may give a destroyed window's handle to a new one, which would then inherit
        // these shortcuts.
        shortcuts.erase(std::remove_if(shortcuts.begin(), shortcuts.end(),
                                       [window](const Shortcut& s) { return s.window == window; }),
                        shortcuts.end());
        break;
    default:
        break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// Controls send WM_COMMAND to their direct parent, not to the top-level window. Each container
// class therefore has to queue it itself, or clicks inside an area would end in DefWindowProcA.
LRESULT CALLBACK AreaContentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND) {
        QueueCommand(wParam, lParam);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// Null until AddScrollArea has attached the state. Messages already arrive while the window is
// being created, which is why ScrollAreaProc tests for it.
ScrollState* StateOf(HWND area) { return reinterpret_cast<ScrollState*>(GetWindowLongPtrA(area, GWLP_USERDATA)); }

// Brings the position into range, then moves the scroll bar and the content together. With content
// 500 high in a client area of 200 the limit is 300, so a request for 350 gives 300 and one for
// -20 gives 0. Content that fits has a limit of 0 and stays put.
void ScrollTo(HWND area, ScrollState& state, int position) {
    RECT client = {};
    GetClientRect(area, &client);
    const int limit = std::max(0, state.contentHeight - static_cast<int>(client.bottom));
    position = std::max(0, std::min(position, limit));
    if (position == state.position) return;
    state.position = position;
    SetScrollPos(area, SB_VERT, position, TRUE);
    SetWindowPos(state.content, nullptr, 0, -position, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT CALLBACK ScrollAreaProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    ScrollState* state = StateOf(window);
    switch (message) {
    case WM_COMMAND:
        QueueCommand(wParam, lParam);
        return 0;
    case WM_VSCROLL: {
        if (state == nullptr) break;
        RECT client = {};
        GetClientRect(window, &client);
        // The cases below may leave the valid range, SB_BOTTOM by a full page for instance;
        // ScrollTo clamps the result.
        int position = state->position;
        switch (LOWORD(wParam)) {
        case SB_LINEUP: position -= state->step; break;
        case SB_LINEDOWN: position += state->step; break;
        case SB_PAGEUP: position -= client.bottom; break;
        case SB_PAGEDOWN: position += client.bottom; break;
        case SB_TOP: position = 0; break;
        case SB_BOTTOM: position = state->contentHeight; break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: {
            SCROLLINFO info = {};
            info.cbSize = sizeof info;
            // The position in wParam has only 16 bits; the one asked for here is the full 32-bit
            // value, which tall content needs.
            info.fMask = SIF_TRACKPOS;
            GetScrollInfo(window, SB_VERT, &info);
            position = info.nTrackPos;
            break;
        }
        default: break;
        }
        ScrollTo(window, *state, position);
        return 0;
    }
    case WM_MOUSEWHEEL:
        if (state == nullptr) break;
        // A positive delta means the wheel turned away from the user and moves towards the top.
        // With a step of 20, a delta of -240 is two notches down and adds 40 to the position.
        ScrollTo(window, *state, state->position - GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA * state->step);
        return 0;
    case WM_NCDESTROY:
        // For an area that never got its state this deletes null, which does nothing. The slot is
        // then zeroed so that a later message cannot find the freed state.
        delete state;
        SetWindowLongPtrA(window, GWLP_USERDATA, 0);
        break;
    default:
        break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// Called before each creation of a window of these classes; after the first success it returns at
// once. The flag is set only when all the classes are there, so a failed attempt can be repeated,
// and classes registered by that attempt are accepted as already existing.
bool RegisterClasses() {
    static bool registered = false;
    if (registered) return true;
    const struct {
        const char* name;
        WNDPROC procedure;
    } classes[] = {{WindowClass, WindowProc}, {ScrollAreaClass, ScrollAreaProc}, {AreaContentClass, AreaContentProc}};
    for (const auto& c : classes) {
        WNDCLASSEXA wc = {};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = c.procedure;
        wc.hInstance = Instance();
        wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
        // A system colour is passed as its index plus one, because a null brush means that no
        // background is painted.
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        wc.lpszClassName = c.name;
        if (c.procedure == WindowProc) wc.hIcon = LoadIconA(nullptr, reinterpret_cast<LPCSTR>(IDI_APPLICATION));
        if (RegisterClassExA(&wc) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return false;
    }
    registered = true;
    return true;
}

// The common path for all controls: a visible child with the identifier in the menu parameter,
// which is where Win32 expects it for child windows. The font is sent afterwards because a new
// control otherwise draws in the old system font. Null when creation fails.
HWND MakeControl(HWND parent, const char* className, DWORD style, DWORD exStyle, int id, int x, int y, int width,
                 int height, const std::string& text) {
    HWND control = CreateWindowExA(exStyle, className, text.c_str(), WS_CHILD | WS_VISIBLE | style, x, y, width,
                                   height, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), Instance(),
                                   nullptr);
    if (control != nullptr) SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(GuiFont()), FALSE);
    return control;
}

// The rich edit class of the library that could be loaded, or null. The
// library stays loaded for the life of the process.
const char* RichEditClass() {
    static const char* className = nullptr;
    // Remembers a failure too, so missing libraries are not searched for again at each call.
    static bool tried = false;
    if (!tried) {
        tried = true;
        if (LoadSystemLibrary("RICHED20.DLL") != nullptr) {
            className = "RichEdit20A";
        } else if (LoadSystemLibrary("RICHED32.DLL") != nullptr) {
            className = "RICHEDIT";
        }
    }
    return className;
}

// Writes id only when it returns true.
bool FindShortcut(HWND window, Key key, int& id) {
    for (const Shortcut& s : shortcuts) {
        if (s.window == window && s.key == key) {
            id = s.id;
            return true;
        }
    }
    return false;
}

// One window message: a shortcut key of a gadget window becomes an event,
// everything else is dispatched.
void HandleMessage(MSG& msg) {
    // A thread message has no window; its root stays null and it takes the plain dispatch path.
    HWND root = msg.hwnd != nullptr ? GetAncestor(msg.hwnd, GA_ROOT) : nullptr;
    const bool ours = IsGadgetWindow(root);
    if (ours && msg.message == WM_KEYDOWN && (msg.wParam == VK_RETURN || msg.wParam == VK_ESCAPE)) {
        int id = 0;
        if (FindShortcut(root, msg.wParam == VK_RETURN ? Key::Return : Key::Escape, id)) {
            // A disabled window, such as the owner of an open modal dialog, swallows its shortcut
            // key without an event.
            if (IsWindowEnabled(root)) {
                Event event;
                event.kind = EventKind::Shortcut;
                event.window = root;
                event.control = id;
                queuedEvents.push_back(event);
            }
            return;
        }
        // No shortcut: the key goes to the control, not to the dialog
        // manager, which would make up a click on the identifier IDOK or IDCANCEL.
    } else if (ours && IsDialogMessageA(root, &msg)) {
        // The message has been delivered by IsDialogMessageA at this point; going on would
        // dispatch it a second time.
        return;  // Tab and Shift+Tab move between the controls
    }
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
}

bool HasQueuedEvent() { return nextEvent < queuedEvents.size(); }

void DiscardQueuedEvents() {
    queuedEvents.clear();
    nextEvent = 0;
}

Event TakeEvent() {
    const Event event = queuedEvents[nextEvent++];
    if (!HasQueuedEvent()) DiscardQueuedEvents();
    return event;
}

int CALLBACK BrowseCallback(HWND dialog, UINT message, LPARAM, LPARAM data) {
    // TRUE says that data is a path string and not an item identifier list. It is the lParam
    // ChooseFolder set, the start folder.
    if (message == BFFM_INITIALIZED && data != 0) SendMessageA(dialog, BFFM_SETSELECTIONA, TRUE, data);
    return 0;
}

struct ControlSearch {
    int id;
    HWND found;
};

// Returning FALSE ends the enumeration, so of several controls with the same identifier the first
// one found wins.
BOOL CALLBACK MatchId(HWND window, LPARAM parameter) {
    auto* search = reinterpret_cast<ControlSearch*>(parameter);
    if (GetDlgCtrlID(window) == search->id) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

}  // namespace

void WindowTraits::Close(HWND h) { CloseGadgetWindow(h); }

// The sizes given are those of the client area; AdjustWindowRectEx adds caption and borders for
// the same styles the window is created with. Null when the classes or the window cannot be made.
HWND OpenWindow(const std::string& title, int clientWidth, int clientHeight, const WindowOptions& options) {
    if (!RegisterClasses()) return nullptr;
    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_CLIPCHILDREN | (options.closeBox ? WS_SYSMENU : 0);
    const DWORD exStyle = options.closeBox ? 0 : WS_EX_DLGMODALFRAME;
    RECT frame = {0, 0, clientWidth, clientHeight};
    AdjustWindowRectEx(&frame, style, FALSE, exStyle);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;

    // The screen is the area to centre on, and remains so when no window of this thread is active.
    RECT over = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    if (options.placement == Placement::CentreOnActiveWindow) {
        HWND active = GetActiveWindow();
        if (active != nullptr) GetWindowRect(active, &over);
    }
    int x = over.left + (over.right - over.left - width) / 2;
    int y = over.top + (over.bottom - over.top - height) / 2;
    if (options.placement == Placement::CentreOnActiveWindow) {
        // A window larger than the active one could start off the screen: over an active window
        // from 10 to 210, a width of 500 gives x = 10 + (200 - 500) / 2 = -140, which becomes 0.
        x = std::max(x, 0);
        y = std::max(y, 0);
    }

    HWND window = CreateWindowExA(exStyle, WindowClass, title.c_str(), style, x, y, width, height, options.owner,
                                  nullptr, Instance(), nullptr);
    if (window == nullptr) return nullptr;
    if (options.visible) {
        ShowWindow(window, SW_SHOWNORMAL);
        // Paints now rather than when the program next fetches events, which may be after lengthy
        // work.
        UpdateWindow(window);
    }
    return window;
}

void CloseGadgetWindow(HWND window) {
    if (window == nullptr) return;
    DestroyWindow(window);
    const auto unread = queuedEvents.begin() + static_cast<std::ptrdiff_t>(nextEvent);
    queuedEvents.erase(
        std::remove_if(unread, queuedEvents.end(), [window](const Event& e) { return e.window == window; }),
        queuedEvents.end());
    if (!HasQueuedEvent()) DiscardQueuedEvents();
}

HWND AddText(HWND parent, int id, int x, int y, int width, int height, const std::string& text, Align align) {
    const DWORD alignment = align == Align::Centre ? SS_CENTER : align == Align::Right ? SS_RIGHT : SS_LEFT;
    // SS_NOPREFIX shows an ampersand as it is instead of underlining the next letter.
    return MakeControl(parent, "STATIC", alignment | SS_NOPREFIX, 0, id, x, y, width, height, text);
}

// isDefault changes the look only. For Return to press the button the program also has to call
// SetShortcut, since HandleMessage keeps that key from the dialog manager.
HWND AddButton(HWND parent, int id, int x, int y, int width, int height, const std::string& text, bool isDefault) {
    return MakeControl(parent, "BUTTON", WS_TABSTOP | (isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON), 0, id, x, y,
                       width, height, text);
}

HWND AddCheckBox(HWND parent, int id, int x, int y, int width, int height, const std::string& text, bool checked) {
    // An automatic check box has already toggled when its click is queued, so IsChecked then gives
    // the new state.
    HWND box = MakeControl(parent, "BUTTON", WS_TABSTOP | BS_AUTOCHECKBOX, 0, id, x, y, width, height, text);
    if (box != nullptr) SetChecked(box, checked);
    return box;
}

// For a combo box the height includes the opened list, not just the closed field.
HWND AddDropDownList(HWND parent, int id, int x, int y, int width, int height) {
    return MakeControl(parent, "COMBOBOX", WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 0, id, x, y, width, height,
                       "");
}

HWND AddEditField(HWND parent, int id, int x, int y, int width, int height, const std::string& text) {
    return MakeControl(parent, "EDIT", WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, id, x, y, width, height,
                       text);
}

HWND AddListBox(HWND parent, int id, int x, int y, int width, int height) {
    // Without LBS_NOINTEGRALHEIGHT the box would shrink to a whole number of lines and miss the
    // requested height.
    return MakeControl(parent, "LISTBOX", WS_TABSTOP | WS_VSCROLL | WS_HSCROLL | LBS_NOINTEGRALHEIGHT,
                       WS_EX_CLIENTEDGE, id, x, y, width, height, "");
}

HWND AddImage(HWND parent, int id, int x, int y, int width, int height, HBITMAP bitmap) {
    HWND image = MakeControl(parent, "STATIC", SS_BITMAP, 0, id, x, y, width, height, "");
    if (image != nullptr && bitmap != nullptr) {
        SendMessageA(image, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap));
        // The control takes the bitmap's size when given one; it keeps its
        // own, so that a larger image is clipped and cannot cover the page.
        SetWindowPos(image, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    return image;
}

HWND AddSeparator(HWND parent, int id, int x, int y, int width, int height) {
    return MakeControl(parent, "STATIC", 0, WS_EX_STATICEDGE, id, x, y, width, height, "");
}

HWND AddRichEdit(HWND parent, int id, int x, int y, int width, int height) {
    const char* className = RichEditClass();
    if (className == nullptr) return nullptr;
    return MakeControl(parent, className, WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_READONLY,
                       WS_EX_CLIENTEDGE, id, x, y, width, height, "");
}

HWND AddArea(HWND parent, int id, int x, int y, int width, int height) {
    if (!RegisterClasses()) return nullptr;
    // WS_EX_CONTROLPARENT lets Tab reach the controls inside the area.
    return MakeControl(parent, AreaContentClass, WS_CLIPCHILDREN, WS_EX_STATICEDGE | WS_EX_CONTROLPARENT, id, x, y,
                       width, height, "");
}

// Makes two windows: the outer one with the scroll bar, which is returned, and inside it a content
// window of full size that ScrollTo shifts. Controls belong in the inner one, obtained from
// AreaContent. If a part cannot be made, the outer window is destroyed and null returned.
HWND AddScrollArea(HWND parent, int id, int x, int y, int width, int height, int contentWidth, int contentHeight,
                   int step) {
    if (!RegisterClasses()) return nullptr;
    UniqueHwnd area(MakeControl(parent, ScrollAreaClass, WS_VSCROLL | WS_CLIPCHILDREN,
                                WS_EX_STATICEDGE | WS_EX_CONTROLPARENT, id, x, y, width, height, ""));
    if (!area) return nullptr;
    std::unique_ptr<ScrollState> state(new (std::nothrow) ScrollState);
    HWND content = MakeControl(area.get(), AreaContentClass, WS_CLIPCHILDREN, WS_EX_CONTROLPARENT, 0,
                               0, 0, contentWidth, contentHeight, "");
    if (!state || content == nullptr) return nullptr;
    state->content = content;
    state->contentHeight = contentHeight;
    state->step = step > 0 ? step : 1;
    // From here the area's window owns its state: WM_NCDESTROY deletes it.
    SetWindowLongPtrA(area.get(), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state.release()));

    RECT client = {};
    GetClientRect(area.get(), &client);
    SCROLLINFO info = {};
    info.cbSize = sizeof info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.nMin = 0;
    // The bar's largest position is nMax - nPage + 1. For content of 500 and a page of 200 that is
    // 499 - 200 + 1 = 300, the same limit ScrollTo computes.
    info.nMax = contentHeight - 1;
    info.nPage = static_cast<UINT>(client.bottom);
    info.nPos = 0;
    SetScrollInfo(area.get(), SB_VERT, &info, TRUE);
    return area.release();
}

// Gives the parent to use for controls placed in an area. Anything but a scroll area, null
// included, comes back unchanged, so callers need not know which kind they hold.
HWND AreaContent(HWND area) {
    char name[32] = {};
    if (area != nullptr && GetClassNameA(area, name, sizeof name) > 0 && lstrcmpA(name, ScrollAreaClass) == 0) {
        ScrollState* state = StateOf(area);
        return state != nullptr ? state->content : nullptr;
    }
    return area;
}

int ScrollBarWidth() { return GetSystemMetrics(SM_CXVSCROLL); }

HWND Control(HWND window, int id) {
    ControlSearch search{id, nullptr};
    // EnumChildWindows also visits nested children, so controls inside areas are found. With a
    // null parent it would go through the top-level windows instead, hence the test.
    if (window != nullptr) EnumChildWindows(window, MatchId, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

void SetText(HWND control, const std::string& text) { SetWindowTextA(control, text.c_str()); }

std::string Text(HWND control) {
    const int length = GetWindowTextLengthA(control);
    if (length <= 0) return std::string();
    std::vector<char> buffer(static_cast<std::size_t>(length) + 1, '\0');
    const int copied = GetWindowTextA(control, buffer.data(), length + 1);
    // The length asked for beforehand may exceed the real one, so the string is cut to what was
    // actually copied.
    return std::string(buffer.data(), static_cast<std::size_t>(std::max(copied, 0)));
}

void SetRichText(HWND richEdit, const std::string& text) {
    SetWindowTextA(richEdit, text.c_str());
    const UniqueWindowDc dc = GetWindowDc(richEdit);
    SendMessageA(richEdit, EM_SETTARGETDEVICE, reinterpret_cast<WPARAM>(dc.get()), static_cast<LPARAM>(-1));
    SendMessageA(richEdit, EM_SETREADONLY, TRUE, 0);
}

void SetChecked(HWND checkBox, bool checked) {
    SendMessageA(checkBox, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

bool IsChecked(HWND checkBox) { return SendMessageA(checkBox, BM_GETCHECK, 0, 0) == BST_CHECKED; }

void Show(HWND window, bool shown) {
    if (window == nullptr) return;
    const bool topLevel = GetAncestor(window, GA_ROOT) == window;
    ShowWindow(window, shown ? (topLevel ? SW_SHOWNORMAL : SW_SHOW) : SW_HIDE);
    if (shown && topLevel) UpdateWindow(window);
}

void Enable(HWND window, bool enabled) { EnableWindow(window, enabled ? TRUE : FALSE); }
bool IsEnabled(HWND window) { return IsWindowEnabled(window) != FALSE; }
void Focus(HWND control) { SetFocus(control); }

void Activate(HWND window) {
    SetForegroundWindow(window);
    SetActiveWindow(window);
}

void AddItem(HWND dropDown, const std::string& text) {
    SendMessageA(dropDown, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

// An index of -1 clears the selection.
void SelectItem(HWND dropDown, int index) { SendMessageA(dropDown, CB_SETCURSEL, static_cast<WPARAM>(index), 0); }

int SelectedItem(HWND dropDown) {
    const LRESULT index = SendMessageA(dropDown, CB_GETCURSEL, 0, 0);
    return index == CB_ERR ? -1 : static_cast<int>(index);
}

int AddLine(HWND listBox, const std::string& text) {
    const LRESULT index = SendMessageA(listBox, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    // The horizontal scroll bar needs the widest line's width to scroll.
    const UniqueWindowDc dc = GetWindowDc(listBox);
    if (dc) {
        // Text must be measured in the list's own font, as a fresh device context has another one
        // selected. Declared after dc, it is undone before the context is released.
        const SelectedObject font =
            SelectInto(dc.get(), reinterpret_cast<HGDIOBJ>(SendMessageA(listBox, WM_GETFONT, 0, 0)));
        SIZE extent = {};
        if (GetTextExtentPoint32A(dc.get(), text.c_str(), static_cast<int>(text.size()), &extent)) {
            const LRESULT current = SendMessageA(listBox, LB_GETHORIZONTALEXTENT, 0, 0);
            if (extent.cx + 8 > current) SendMessageA(listBox, LB_SETHORIZONTALEXTENT, extent.cx + 8, 0);
        }
    }
    // Both list box errors, a general one and lack of memory, become -1.
    return index < 0 ? -1 : static_cast<int>(index);
}

int LineCount(HWND listBox) {
    const LRESULT count = SendMessageA(listBox, LB_GETCOUNT, 0, 0);
    return count < 0 ? 0 : static_cast<int>(count);
}

void SetTopLine(HWND listBox, int index) { SendMessageA(listBox, LB_SETTOPINDEX, static_cast<WPARAM>(index), 0); }

// Setting the same key of a window again replaces the identifier instead of adding a second entry.
void SetShortcut(HWND window, Key key, int id) {
    for (Shortcut& s : shortcuts) {
        if (s.window == window && s.key == key) {
            s.id = id;
            return;
        }
    }
    shortcuts.push_back(Shortcut{window, key, id});
}

Event PollEvent() {
    MSG msg;
    while (!HasQueuedEvent() && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) continue;  // the programs end by their own loop, never by WM_QUIT
        HandleMessage(msg);
    }
    return HasQueuedEvent() ? TakeEvent() : Event();
}

// Polls before looking at the time, so a timeout of 0 still delivers an event that is ready. With
// a timeout of 500 and 120 elapsed, the next wait lasts at most 380.
Event WaitEvent(DWORD timeoutMs) {
    const DWORD start = GetTickCount();
    for (;;) {
        Event event = PollEvent();
        if (event.kind != EventKind::None) return event;
        DWORD remaining = INFINITE;
        if (timeoutMs != INFINITE) {
            // Unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFFF0 to
            // 0x10 gives 32.
            const DWORD elapsed = GetTickCount() - start;
            if (elapsed >= timeoutMs) return Event();
            remaining = timeoutMs - elapsed;
        }
        // MWMO_INPUTAVAILABLE also wakes for input that was seen earlier but is still in the
        // queue; without it the wait could sleep on such input.
        MsgWaitForMultipleObjectsEx(0, nullptr, remaining, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    }
}

void DiscardEvents() { DiscardQueuedEvents(); }

// The box runs a message loop of its own. Events that the window procedures queue meanwhile are
// delivered by the next poll.
void MessageOk(HWND owner, const std::string& title, const std::string& text) {
    MessageBoxA(owner, text.c_str(), title.c_str(), MB_OK);
}

bool MessageYesNo(HWND owner, const std::string& title, const std::string& text) {
    return MessageBoxA(owner, text.c_str(), title.c_str(), MB_YESNO) == IDYES;
}

// Zero sizes load the image at its own dimensions. The caller owns the bitmap; null when it cannot
// be loaded.
HBITMAP LoadBitmapFile(const std::string& path) {
    return static_cast<HBITMAP>(LoadImageA(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
}

HBITMAP BitmapFromBytes(const std::string& bytes) {
    BitmapFileParts parts;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    if (!ParseBitmapFile(data, bytes.size(), parts)) return nullptr;
    // The headers where the system reads their fields aligned, and never
    // past the file's end.
    DWORD info[(BitmapMaxInfoBytes + 3) / 4] = {};
    std::memcpy(info, data + BitmapFileHeaderBytes, parts.infoBytes);
    const UniqueWindowDc screen = GetWindowDc(nullptr);
    if (!screen) return nullptr;
    // A bitmap of the screen's kind, as the loader of a file makes it.
    return CreateDIBitmap(screen.get(), reinterpret_cast<const BITMAPINFOHEADER*>(info), CBM_INIT,
                          data + parts.pixelOffset, reinterpret_cast<const BITMAPINFO*>(info), DIB_RGB_COLORS);
}

HBITMAP FilledBitmap(int width, int height, COLORREF colour) {
    const UniqueWindowDc screen = GetWindowDc(nullptr);
    if (!screen) return nullptr;
    // Made from the screen's context: a new memory context holds a monochrome bitmap, and one
    // compatible with it would have no colours.
    UniqueBitmap bitmap(CreateCompatibleBitmap(screen.get(), width, height));
    const UniqueMemoryDc memory(CreateCompatibleDC(screen.get()));
    if (bitmap && memory) {
        // Drawn and deselected again before the memory context goes.
        const SelectedObject drawnInto = SelectInto(memory.get(), bitmap.get());
        const UniqueBrush brush(CreateSolidBrush(colour));
        RECT all = {0, 0, width, height};
        FillRect(memory.get(), &all, brush.get());
    }
    return bitmap.release();
}

// Shows the shell's folder dialog and waits for the answer. chosen is written only on success;
// cancelling, or picking something without a file system path, returns false.
bool ChooseFolder(HWND owner, const std::string& title, const std::string& start, std::string& chosen) {
    using BrowseFn = LPITEMIDLIST(WINAPI*)(LPBROWSEINFOA);
    using PathFn = BOOL(WINAPI*)(LPCITEMIDLIST, LPSTR);
    // Loaded when needed, from the system directory only.
    static HMODULE shell = LoadSystemLibrary("shell32.dll");
    if (shell == nullptr) return false;
    auto browse = reinterpret_cast<BrowseFn>(reinterpret_cast<void*>(GetProcAddress(shell, "SHBrowseForFolderA")));
    auto toPath = reinterpret_cast<PathFn>(reinterpret_cast<void*>(GetProcAddress(shell, "SHGetPathFromIDListA")));
    if (browse == nullptr || toPath == nullptr) return false;

    const ComScope com;
    BROWSEINFOA info = {};
    info.hwndOwner = owner;
    info.lpszTitle = title.c_str();
    info.ulFlags = BIF_RETURNONLYFSDIRS;
    info.lpfn = BrowseCallback;
    info.lParam = reinterpret_cast<LPARAM>(start.c_str());

    if (owner != nullptr) EnableWindow(owner, FALSE);
    // Freed while COM is still initialised.
    const UniqueCoTaskMemory<ITEMIDLIST> items(browse(&info));
    // No return stands between the two calls, so the owner is enabled again after a cancelled
    // dialog as well.
    if (owner != nullptr) EnableWindow(owner, TRUE);

    if (!items) return false;
    char path[MAX_PATH + 1] = {};
    if (!toPath(items.get(), path) || path[0] == '\0') return false;
    chosen = path;
    if (chosen.back() != '\\') chosen += '\\';
    return true;
}

}  // namespace suite::gadgets
