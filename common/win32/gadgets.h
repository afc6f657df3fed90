#pragma once
// A small window layer of our own over the ANSI Win32 API: top-level windows,
// controls created with an identifier at a position, their text and state,
// Return and Escape as window shortcuts, and one event queue that carries the
// window and the control identifier of every click, notification, close box
// and shortcut. One thread only: the layer keeps its queue and tables in
// process-wide state.

#include <windows.h>

#include <cstdint>
#include <string>

#include "common/win32/unique_handle.h"

namespace suite::gadgets {

// ---- Ownership ---------------------------------------------------------

struct WindowTraits {
    using Handle = HWND;
    static Handle Invalid() { return nullptr; }
    static void Close(Handle h);  // CloseGadgetWindow below
};
// A top-level window that is destroyed, with its controls, when it leaves scope.
using UniqueWindow = UniqueResource<WindowTraits>;
// The wizard keeps its banner bitmap in one.
using suite::UniqueGdiObject;

// ---- Top-level windows -------------------------------------------------

enum class Placement {
    CentreOnScreen,
    // Over the process's active window, else the screen; never left of or
    // above the screen's origin.
    CentreOnActiveWindow,
};

struct WindowOptions {
    bool closeBox = true;   // a system menu with its close box; false: a caption only
    bool visible = true;    // false: shown later with Show(window, true)
    HWND owner = nullptr;   // an owned window stays above its owner
    Placement placement = Placement::CentreOnScreen;
};

// A fixed-size window (no resizing, no minimise or maximise box) with a client
// area of the given size. Null when it cannot be created.
HWND OpenWindow(const std::string& title, int clientWidth, int clientHeight, const WindowOptions& options);
// Destroys the window and its controls and drops the events still queued for it.
void CloseGadgetWindow(HWND window);

// ---- Controls ----------------------------------------------------------
// Every Add* creates a visible child of parent (a window, or the content of an
// area) at x, y, width, height in the parent's client pixels, with the given
// identifier, in the default GUI font. Null when it cannot be created.

enum class Align { Left, Centre, Right };

HWND AddText(HWND parent, int id, int x, int y, int width, int height, const std::string& text,
             Align align = Align::Left);
// A push button; the default button of its window is drawn with a thick border.
HWND AddButton(HWND parent, int id, int x, int y, int width, int height, const std::string& text,
               bool isDefault = false);
HWND AddCheckBox(HWND parent, int id, int x, int y, int width, int height, const std::string& text,
                 bool checked = false);
// A drop-down list that cannot be typed into and keeps its items in the order
// added; the height includes the opened list.
HWND AddDropDownList(HWND parent, int id, int x, int y, int width, int height);
HWND AddEditField(HWND parent, int id, int x, int y, int width, int height, const std::string& text);
// An unsorted list box with vertical and horizontal scroll bars.
HWND AddListBox(HWND parent, int id, int x, int y, int width, int height);
// Shows bitmap at the control's top left, clipped to the control's size; the
// caller keeps the bitmap alive as long as the control.
HWND AddImage(HWND parent, int id, int x, int y, int width, int height, HBITMAP bitmap);
// A 2-pixel horizontal strip with a sunken edge.
HWND AddSeparator(HWND parent, int id, int x, int y, int width, int height);
// A read-only rich edit control: version 2.0, else 1.0. Null when neither
// library can be loaded from the system directory.
HWND AddRichEdit(HWND parent, int id, int x, int y, int width, int height);

// An area with a thin sunken edge that holds other controls: add them to
// AreaContent(area). Hiding or disabling the area hides or disables them.
HWND AddArea(HWND parent, int id, int x, int y, int width, int height);
// The same with a vertical scroll bar over content of the given size, moved
// by step pixels per scroll line.
HWND AddScrollArea(HWND parent, int id, int x, int y, int width, int height, int contentWidth,
                   int contentHeight, int step);
// The parent for the controls inside an area (the area itself for a plain one).
HWND AreaContent(HWND area);
// The system's width of a vertical scroll bar.
int ScrollBarWidth();

// The control of that identifier anywhere inside window (areas included), or null.
HWND Control(HWND window, int id);

// ---- Text and state ----------------------------------------------------

void SetText(HWND control, const std::string& text);
std::string Text(HWND control);
// A rich edit's text, passed unchanged (a text starting "{\rtf" is read as rich
// text); then its own device context is set as its target device with line
// width -1, and it is made read-only.
void SetRichText(HWND richEdit, const std::string& text);

void SetChecked(HWND checkBox, bool checked);
bool IsChecked(HWND checkBox);

void Show(HWND window, bool shown);
void Enable(HWND window, bool enabled);
bool IsEnabled(HWND window);
void Focus(HWND control);
// Brings a top-level window to the front and makes it the active window.
void Activate(HWND window);

// Drop-down list items.
void AddItem(HWND dropDown, const std::string& text);
void SelectItem(HWND dropDown, int index);
int SelectedItem(HWND dropDown);   // -1 when none

// List box lines.
int AddLine(HWND listBox, const std::string& text);   // index of the new line
int LineCount(HWND listBox);
void SetTopLine(HWND listBox, int index);

// ---- Shortcuts and events ----------------------------------------------

enum class Key { Return, Escape };

// While one of window's controls or window itself has the keyboard, a press
// of key becomes a Shortcut event with the control identifier id.
void SetShortcut(HWND window, Key key, int id);

enum class EventKind {
    None,       // no event: poll found nothing, or the wait timed out
    Click,      // a button or check box was clicked (never a disabled or hidden one)
    Notify,     // any other notification of a control (an edit field's change, a list's selection)
    CloseBox,   // the window's close box, Alt+F4 or the system menu's Close
    Shortcut,   // a key set with SetShortcut
};

struct Event {
    EventKind kind = EventKind::None;
    HWND window = nullptr;   // the top-level window
    int control = 0;         // the control identifier (the shortcut's id for Shortcut)
    int code = 0;            // the notification code of Click and Notify
};

// Handles the waiting window messages and gives the first event, or None
// when there is none, without waiting.
Event PollEvent();
// Waits up to timeoutMs (INFINITE: without a limit) for the next event.
Event WaitEvent(DWORD timeoutMs = INFINITE);
// Drops every queued event (the caller is about to close or reopen a window).
void DiscardEvents();

// ---- Message boxes -----------------------------------------------------
// Owned by owner (null: none), which is disabled while the box shows.

void MessageOk(HWND owner, const std::string& title, const std::string& text);
// True for Yes, false for No.
bool MessageYesNo(HWND owner, const std::string& title, const std::string& text);

// ---- Images ------------------------------------------------------------

// A bitmap file loaded from path, or null.
HBITMAP LoadBitmapFile(const std::string& path);
// The same from a bitmap file's bytes in memory; null for bytes that are
// no whole bitmap file (common/bitmap_file.h).
HBITMAP BitmapFromBytes(const std::string& bytes);
// A bitmap of that size filled with one colour, or null.
HBITMAP FilledBitmap(int width, int height, COLORREF colour);

// ---- Folder choice -----------------------------------------------------

// The system's folder-choice dialog, modal over owner, which is disabled
// meanwhile; title is the text shown above the folder tree, start the folder
// it opens at. True with the chosen folder, ending in "\", in chosen; false
// when it was cancelled, gave no folder, or the dialog could not be loaded.
bool ChooseFolder(HWND owner, const std::string& title, const std::string& start, std::string& chosen);

}  // namespace suite::gadgets
