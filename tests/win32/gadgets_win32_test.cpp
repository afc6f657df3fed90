// The gadget layer on the real window system: events with their window,
// identifier and kind, clicks on disabled or hidden controls, shortcuts from
// any control of a window, areas, and the wait's time limit.

#include <windows.h>

#include <gtest/gtest.h>

#include "common/win32/gadgets.h"
#include "common/win32/progress_lines.h"

namespace suite::gadgets {
namespace {

// Each test opens a real window, posts Win32 messages to it or to its controls, and checks the
// events that WaitEvent hands back. The fixture RealGadgets holds the window; its NextEvent picks
// one kind of event out of the stream, and NoEvent uses the same search to show that none came.
// Events are taken out as they are read, so a test must ask for them in the order it expects them.
// The last test does without the fixture, because it opens a window with options of its own.
class RealGadgets : public ::testing::Test {
protected:
    void SetUp() override {
        // Events left by an earlier test go before the window opens, so they cannot pass for this
        // test's own.
        DiscardEvents();
        window_.reset(OpenWindow("Gadget Test", 300, 200, WindowOptions()));
        ASSERT_TRUE(window_);
    }
    // The window is still held here: window_ goes with the fixture object, after TearDown.
    void TearDown() override { DiscardEvents(); }
    HWND window() const { return window_.get(); }

    // The next event of that kind (and code, when not -1) within the time,
    // skipping the others, such as the notifications of setting up controls.
    Event NextEvent(EventKind kind, int code = -1, DWORD timeoutMs = 1000) {
        // The unsigned difference stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10
        // it gives 32 ms.
        const DWORD start = GetTickCount();
        while (GetTickCount() - start < timeoutMs) {
            // Waiting in slices of 50 ms lets the loop look at the clock again, so the search can
            // overrun its time by about one slice. An event that does not match is lost to later
            // calls.
            const Event event = WaitEvent(50);
            if (event.kind == kind && (code < 0 || event.code == code)) return event;
        }
        // Out of time: the tests rely on an empty event having the kind None.
        return Event();
    }
    // For what must not come: a shorter look.
    Event NoEvent(EventKind kind) { return NextEvent(kind, -1, 300); }

    UniqueWindow window_;
};

TEST_F(RealGadgets, ClicksCarryTheWindowAndIdentifierButNotFromADisabledOrHiddenButton) {
    HWND button = AddButton(window(), 41, 10, 10, 80, 20, "Go", true);
    ASSERT_NE(button, nullptr);
    // Posted, not sent: the click waits in the message queue until WaitEvent fetches it.
    PostMessageA(button, BM_CLICK, 0, 0);
    Event event = NextEvent(EventKind::Click);
    EXPECT_EQ(event.kind, EventKind::Click);
    EXPECT_EQ(event.window, window());
    EXPECT_EQ(event.control, 41);

    Enable(button, false);
    PostMessageA(button, BM_CLICK, 0, 0);
    EXPECT_EQ(NoEvent(EventKind::Click).kind, EventKind::None);
    // Enabled again first, so that only being hidden can hold back the next click.
    Enable(button, true);
    Show(button, false);
    PostMessageA(button, BM_CLICK, 0, 0);
    EXPECT_EQ(NoEvent(EventKind::Click).kind, EventKind::None);
}

TEST_F(RealGadgets, ReturnAndEscapeFromAnyControlBecomeTheWindowsShortcuts) {
    HWND edit = AddEditField(window(), 6, 10, 10, 100, 20, "text");
    ASSERT_NE(edit, nullptr);
    SetShortcut(window(), Key::Return, 219);
    SetShortcut(window(), Key::Escape, 220);
    // The key goes to the field, yet the event must name the window that owns the shortcut.
    PostMessageA(edit, WM_KEYDOWN, VK_RETURN, 1);
    Event event = NextEvent(EventKind::Shortcut);
    EXPECT_EQ(event.control, 219);
    EXPECT_EQ(event.window, window());
    PostMessageA(window(), WM_KEYDOWN, VK_ESCAPE, 1);
    EXPECT_EQ(NextEvent(EventKind::Shortcut).control, 220);
    EXPECT_EQ(Text(edit), "text") << "the key did not reach the field";

    // Only the window is disabled, not the field, and the key is posted straight to the field. So
    // the shortcut must be held back because of the window's state.
    Enable(window(), false);
    PostMessageA(edit, WM_KEYDOWN, VK_RETURN, 1);
    EXPECT_EQ(NoEvent(EventKind::Shortcut).kind, EventKind::None) << "a disabled window takes no keys";
}

TEST_F(RealGadgets, TheCloseBoxOnlyReportsAndTheEditFieldNotifies) {
    HWND edit = AddEditField(window(), 6, 10, 10, 100, 20, "");
    // This is the command the close box itself sends. Windows' default handling would go on to
    // destroy the window.
    PostMessageA(window(), WM_SYSCOMMAND, SC_CLOSE, 0);
    const Event close = NextEvent(EventKind::CloseBox);
    EXPECT_EQ(close.window, window());
    EXPECT_TRUE(IsWindow(window())) << "closing is the program's decision";

    // Notifications from setting up the field must not be taken for the change made next.
    DiscardEvents();
    SetText(edit, "C:\\");
    const Event change = NextEvent(EventKind::Notify, EN_CHANGE);
    EXPECT_EQ(change.control, 6);
    EXPECT_EQ(change.window, window());
}

TEST_F(RealGadgets, ControlsInsideAreasReportAndAreFoundByIdentifier) {
    // The last argument is the line step: the scroll check below expects exactly these 25 pixels.
    HWND area = AddScrollArea(window(), 8, 5, 5, 200, 100, 180, 300, 25);
    ASSERT_NE(area, nullptr);
    HWND content = AreaContent(area);
    ASSERT_NE(content, nullptr);
    EXPECT_NE(content, area);
    HWND box = AddCheckBox(content, 17, 5, 5, 150, 20, "Part", true);
    ASSERT_NE(box, nullptr);
    // The search from the outer window must reach the box although its parent is the area's
    // content.
    EXPECT_EQ(Control(window(), 17), box);
    EXPECT_TRUE(IsChecked(box));
    // The box starts checked, so one click must clear it as well as report.
    PostMessageA(box, BM_CLICK, 0, 0);
    const Event event = NextEvent(EventKind::Click);
    EXPECT_EQ(event.control, 17);
    EXPECT_EQ(event.window, window());
    EXPECT_FALSE(IsChecked(box));

    RECT before = {};
    GetWindowRect(box, &before);
    // SendMessageA returns after the area has handled the scroll, so the second rectangle shows
    // the new place. One line down moves the content up.
    SendMessageA(area, WM_VSCROLL, SB_LINEDOWN, 0);
    RECT after = {};
    GetWindowRect(box, &after);
    EXPECT_EQ(after.top, before.top - 25);

    // An area that does not scroll has no inner window: it is its own content.
    HWND plain = AddArea(window(), 9, 5, 120, 200, 50);
    EXPECT_EQ(AreaContent(plain), plain);
}

TEST_F(RealGadgets, WaitingEndsAtItsLimitAndPollingDoesNotWait) {
    const DWORD start = GetTickCount();
    EXPECT_EQ(WaitEvent(200).kind, EventKind::None);
    // The tick counter moves in steps of about 10 to 16 ms, so a full wait of 200 ms can measure
    // slightly less.
    EXPECT_GE(GetTickCount() - start, 190u);
    EXPECT_EQ(PollEvent().kind, EventKind::None);
}

// Lines come faster than the list is drawn: each is in the list at once, in
// order; the newest comes into view, and the widest can be scrolled to, at the
// next show, which a line after the interval makes by itself.
TEST_F(RealGadgets, ProgressLinesAreListedAtOnceAndShownTogether) {
    HWND list = AddListBox(window(), 12, 5, 5, 200, 100);
    Show(window(), true);
    ProgressLines lines(list);
    const std::string wide(120, 'W');
    // The wide line is number 50, far above the newest ones, so the scroll width must take in
    // lines that are out of view.
    for (int i = 0; i < 200; ++i) lines.Add(i == 50 ? wide : "line " + std::to_string(i));
    ASSERT_EQ(LineCount(list), 200);
    char text[32] = {};
    SendMessageA(list, LB_GETTEXT, 199, reinterpret_cast<LPARAM>(text));
    EXPECT_STREQ(text, "line 199");

    lines.ShowNewest();
    RECT client = {};
    GetClientRect(list, &client);
    const LRESULT lineHeight = SendMessageA(list, LB_GETITEMHEIGHT, 0, 0);
    ASSERT_GT(lineHeight, 0);
    const LRESULT top = SendMessageA(list, LB_GETTOPINDEX, 0, 0);
    // The division counts whole rows. With rows of 16 pixels in a client height of 96, the top
    // index must be at least 193, as 193 + 6 = 199.
    EXPECT_GE(top + client.bottom / lineHeight, 199) << "the newest line is in view";
    EXPECT_GT(SendMessageA(list, LB_GETHORIZONTALEXTENT, 0, 0), client.right) << "the widest line can be scrolled to";

    // The interval grows with the cost of a paint: lines every 50 ms for up to 10 s.
    int count = 200;
    bool shownByItself = false;
    while (!shownByItself && count < 400) {
        Sleep(50);
        // Add returns true when it has brought the list up to date itself, without ShowNewest.
        shownByItself = lines.Add("after a while");
        ++count;
    }
    EXPECT_TRUE(shownByItself);
    EXPECT_GE(SendMessageA(list, LB_GETTOPINDEX, 0, 0) + client.bottom / lineHeight, count - 1);
}

TEST_F(RealGadgets, ListLinesAndDropDownItemsKeepTheirOrder) {
    HWND list = AddListBox(window(), 12, 5, 5, 200, 100);
    // "b" before "a" would change places in a sorted list. The result is the line's index, and an
    // empty text counts as a line too.
    EXPECT_EQ(AddLine(list, "b"), 0);
    EXPECT_EQ(AddLine(list, "a"), 1);
    EXPECT_EQ(AddLine(list, ""), 2);
    EXPECT_EQ(LineCount(list), 3);
    HWND drop = AddDropDownList(window(), 3, 5, 110, 100, 100);
    AddItem(drop, "Zulu");
    AddItem(drop, "Alpha");
    // Adding items selects none of them.
    EXPECT_EQ(SelectedItem(drop), -1);
    SelectItem(drop, 1);
    EXPECT_EQ(SelectedItem(drop), 1);
    char text[16] = {};
    SendMessageA(drop, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(text));
    EXPECT_STREQ(text, "Zulu") << "not sorted";
}

TEST(RealGadgetWindows, AWindowHasTheClientSizeAskedFor) {
    WindowOptions options;
    options.closeBox = false;
    UniqueWindow window(OpenWindow("Sized", 425, 195, options));
    ASSERT_TRUE(window);
    RECT client = {};
    GetClientRect(window.get(), &client);
    // A client rectangle starts at 0,0, so right and bottom are its width and height.
    EXPECT_EQ(client.right, 425);
    EXPECT_EQ(client.bottom, 195);
    EXPECT_EQ(GetWindowLongA(window.get(), GWL_STYLE) & WS_SYSMENU, 0);
    EXPECT_EQ(GetWindowLongA(window.get(), GWL_STYLE) & (WS_THICKFRAME | WS_MAXIMIZEBOX | WS_MINIMIZEBOX), 0);
}

}  // namespace
}  // namespace suite::gadgets
