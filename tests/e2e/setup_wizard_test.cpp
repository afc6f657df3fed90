// The real Setup.exe's wizard under Wine, driven by its control identifiers:
// pages and captions, the language choice, the directory field and folder
// dialog, the component rows and space lines, the shortcuts, the cancel
// question and the final program.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "common/win32/unique_handle.h"
#include "setup/wizard_pages.h"
#include "tests/support/test_files.h"
#include "tests/support/user_driver.h"
#include "tests/unit/pack_builder.h"
#include "tools/settings_writer.h"

namespace suite {
namespace {

using namespace driver;
using namespace wizard_id;

// ExpectNoMessageBox can only pass by letting this time run out, so each such check adds it to the
// run.
constexpr DWORD NoBoxWaitMs = 700;  // how long a key that must do nothing is given to show a box

// Every text of a language is its tag and its field's name, "EN next".
LanguageTexts TaggedTexts(const std::string& tag) {
    LanguageTexts t;
    // The tag doubles as the language's name, so it is also what the language list shows and what
    // the preselection is matched against.
    t.languageName = tag;
    t.introText = tag + " intro";
    // A finish text that isn't empty gives the wizard its finish page; a test that wants none
    // clears this field after Product.
    t.finishText = tag + " finish";
    t.directoryLabel = tag + " directoryLabel";
    t.progressLabel = tag + " progressLabel";
    t.backText = tag + " back";
    t.nextText = tag + " next";
    t.installText = tag + " install";
    t.finishButtonText = tag + " finishButton";
    t.cancelText = tag + " cancel";
    t.cancelQuestion = tag + " cancelQuestion";
    t.programGroupOption = tag + " programGroup";
    t.desktopOption = tag + " desktop";
    t.quickLaunchOption = tag + " quickLaunch";
    t.spaceRequiredText = tag + " spaceRequired";
    t.spaceAvailableText = tag + " spaceAvailable";
    return t;
}

// Builds a product with no components, shortcuts or final program; a test adds those it needs
// before handing the settings to RunningSetup, which copies them.
SetupSettings Product(const std::string& name, const std::vector<std::string>& tags) {
    SetupSettings s;
    s.productName = name;
    // The closing backslash is part of what the tests compare: "Wizard Pages" must come back in
    // the directory field as C:\Wizard Pages\.
    s.installDirectory = "C:\\" + name + "\\";
    for (const std::string& tag : tags) s.languages.push_back(TaggedTexts(tag));
    // An index, not a count: one tag gives 0, two tags give 1. WriteSettings gets it together with
    // a languages list of matching length.
    s.lastLanguage = static_cast<std::int32_t>(tags.size()) - 1;
    return s;
}

// Call this after the languages are in place: the component gets one name per language present at
// that moment. With the languages "Other" and "english", the name "Program" becomes "Other
// Program" and "english Program".
void AddComponent(SetupSettings& s, const std::string& name, std::int32_t size, bool selected, bool changeable) {
    ComponentEntry c;
    for (const LanguageTexts& t : s.languages) c.name.push_back(t.languageName + " " + name);
    c.destination = "%Install%\\";
    c.size = size;
    c.selected = selected ? 1 : 0;
    c.changeable = changeable ? 1 : 0;
    c.overwriteMode = 2;
    s.components.push_back(c);
}

// Reads s for its number of languages and leaves it unchanged; the caller puts the result into the
// list it wants. The name is the same in each language, so nothing in it tells which language was
// chosen.
ShortcutEntry Shortcut(const SetupSettings& s, const std::string& name) {
    ShortcutEntry e;
    for (std::size_t i = 0; i < s.languages.size(); ++i) e.name.push_back(name);
    e.target = "%Install%\\" + name + ".exe";
    return e;
}

// A Setup.exe running in its own folder on a product written there.
class RunningSetup {
public:
    // Writes the folder but starts nothing, so a test can still add a Logo.bmp, a pack or planted
    // libraries before Start. The checks are EXPECT because a gtest ASSERT returns from its
    // function, which a constructor does not allow.
    RunningSetup(const std::string& folderName, const SetupSettings& settings) : settings_(settings) {
        folder_ = FreshFolder(folderName);
        std::vector<unsigned char> bytes;
        std::string error;
        EXPECT_TRUE(WriteSettings(settings, bytes, error)) << error;
        EXPECT_TRUE(WriteBytes(folder_ + "Settings", bytes));
    }
    ~RunningSetup() {
        // The process has to go first, since Windows won't delete files a running process holds
        // open. This also runs when an ASSERT leaves a test early with the wizard still open.
        process_.Kill();
        DeleteTree(folder_);
    }

    const std::string& folder() const { return folder_; }
    TestProcess& process() { return process_; }
    HWND window() const { return window_; }

    // Starts Setup.exe and waits for its window, shown with its first page.
    bool Start(const std::string& program = ProgramPath("Setup.exe")) {
        // The working directory is the test's own folder even when the program lies elsewhere, and
        // that is how Setup.exe comes to this product's Settings file.
        process_ = TestProcess::Start(program, "", folder_);
        if (!process_.started()) return false;
        // The window is searched by the product name as its title and by the process id, so a
        // wizard of another test running at the same time is not picked up.
        window_ = WaitForWindow(settings_.productName, process_.id());
        return window_ != nullptr;
    }

    HWND Control(int id) const { return FindControl(window_, id); }
    std::string Text(int id) const { return WindowText(Control(id)); }

    // The page controls 2 to 16 that show.
    std::vector<int> ShownPageControls() const {
        std::vector<int> shown;
        // Relies on the page controls having consecutive identifiers from LanguageLabel to
        // QuickLaunchBox. The banner, Next and Back lie outside that range, which is why no
        // expected page lists them. The result comes out in ascending order.
        for (int id = LanguageLabel; id <= QuickLaunchBox; ++id) {
            if (IsShown(Control(id))) shown.push_back(id);
        }
        return shown;
    }
    bool WaitForPage(std::vector<int> controls) const {
        // The expected list is taken by value and sorted to match the ascending order of
        // ShownPageControls, so callers may name controls in any order. The comparison is for
        // equality: a control left over from the previous page makes the wait fail just as a
        // missing one does.
        std::sort(controls.begin(), controls.end());
        return WaitUntil([&] { return ShownPageControls() == controls; });
    }
    bool WaitForText(int id, const std::string& text) const {
        // The wizard handles input in its own process, so a text may change some time after the
        // click or key that caused it; hence the polling.
        return WaitUntil([&] { return Text(id) == text; });
    }
    void ExpectCaptions(const std::string& next, const std::string& back) const {
        // Reads both captions once, without waiting. Callers first wait for the page or one of its
        // controls to show.
        EXPECT_EQ(Text(Next), next);
        EXPECT_EQ(Text(Back), back);
    }

    // The cancel question: its title, text and buttons, answered.
    void AnswerCancelQuestion(int answer, const std::string& question) {
        MessageBoxView box;
        // A failed ASSERT here ends this helper, not the test that called it; the test goes on to
        // its next line with the failure recorded.
        ASSERT_TRUE(WaitForMessageBox(box, process_.id())) << "no cancel question";
        EXPECT_EQ(box.title, settings_.productName);
        // The question is passed in rather than taken from settings_, because it depends on the
        // language chosen in the wizard.
        EXPECT_EQ(box.text, question);
        std::vector<int> buttons = box.buttons;
        // Sorted so that the order of the buttons in the box does not matter; IDYES is 6 and IDNO
        // is 7, which is the order compared below.
        std::sort(buttons.begin(), buttons.end());
        EXPECT_EQ(buttons, (std::vector<int>{IDYES, IDNO}));
        ASSERT_TRUE(AnswerMessageBox(box, answer));
    }
    void ExpectNoMessageBox() {
        MessageBoxView box;
        EXPECT_FALSE(WaitForMessageBox(box, process_.id(), NoBoxWaitMs)) << "unexpected box: " << box.text;
    }
    // Ends a one-language wizard through the close box and the cancel
    // question, and expects exit code 0.
    void CancelAndExpectExit() {
        // Uses the close box because it asks the question on later pages too, where Back would
        // merely go back one page. The expected text is that of language 0, so this does not suit
        // a wizard switched to another language.
        Close(window_);
        AnswerCancelQuestion(IDYES, settings_.languages[0].cancelQuestion);
        EXPECT_EQ(process_.WaitForExit(), 0);
    }

private:
    SetupSettings settings_;
    std::string folder_;
    TestProcess process_;
    // Null until Start has found the window; Control and the helpers built on it need a successful
    // Start.
    HWND window_ = nullptr;
};

// The banner's centre shows colour, and the window around it is painted
// (the empty screen is black too).
bool BannerShows(HWND window, COLORREF colour) {
    return WaitUntil([&] {
        // The first point is 20 right of and 15 below the banner's corner at (5, 5), which is
        // inside even a 120 by 40 logo. The second, at y = 70, lies between the banner's end at 65
        // and the pages' start at 75, so a 300 pixel high logo that was not clipped would colour
        // it and fail the test.
        return ClientPixel(window, 5 + 20, 5 + 15) == colour && ClientPixel(window, 300, 70) == GetSysColor(COLOR_BTNFACE);
    }, 5000);
}

SIZE WindowSize(HWND window) {
    RECT r = {};
    GetWindowRect(window, &r);
    return SIZE{r.right - r.left, r.bottom - r.top};
}

// A 24-bit bitmap file of one colour.
std::vector<unsigned char> BitmapFile(int width, int height, unsigned char r, unsigned char g, unsigned char b) {
    // Bitmap rows are padded to a multiple of 4 bytes: a width of 5 needs 15 bytes and gets (15 +
    // 3) & ~3 = 16, while a width of 120 needs 360 and stays at 360.
    const int rowBytes = (width * 3 + 3) & ~3;
    const int imageBytes = rowBytes * height;
    // The 54 bytes are the 14 byte file header and the 40 byte info header. Fields not set below
    // stay zero, among them the compression, where zero means plain uncompressed pixels.
    std::vector<unsigned char> bytes(54 + static_cast<std::size_t>(imageBytes), 0);
    // Writes the lowest count bytes of value, least significant first, as the format demands. A
    // 120 by 40 image makes a file of 14454 bytes, 0x3876, stored as 76 38 00 00.
    auto put = [&](std::size_t at, std::uint32_t value, int count) {
        for (int i = 0; i < count; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<unsigned char>(value >> (8 * i));
    };
    bytes[0] = 'B';
    bytes[1] = 'M';
    put(2, static_cast<std::uint32_t>(bytes.size()), 4);
    // Where the pixels begin, counted from the start of the file; it must agree with the 54 used
    // in the pixel loop.
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, static_cast<std::uint32_t>(width), 4);
    // A positive height means the rows are stored from the bottom up. With one colour throughout,
    // the loop below need not care.
    put(22, static_cast<std::uint32_t>(height), 4);
    put(26, 1, 2);
    put(28, 24, 2);
    put(34, static_cast<std::uint32_t>(imageBytes), 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::size_t at = 54 + static_cast<std::size_t>(y * rowBytes + x * 3);
            // A 24-bit pixel is stored blue first, then green, then red. Swapping them would turn
            // the red test logo blue.
            bytes[at] = b;
            bytes[at + 1] = g;
            bytes[at + 2] = r;
        }
    }
    return bytes;
}

// The window's client size and style, and every fixed control at its place
// (x, y, width, height in client pixels).
void ExpectLayout(const RunningSetup& setup) {
    // Works from any page: a hidden control still has its rectangle, so controls of pages not
    // shown are checked as well. One call on the intro page therefore covers the whole wizard.
    HWND window = setup.window();
    RECT client = {};
    GetClientRect(window, &client);
    EXPECT_EQ(client.right, 600);
    EXPECT_EQ(client.bottom, 400);
    const LONG style = GetWindowLongA(window, GWL_STYLE);
    EXPECT_NE(style & WS_SYSMENU, 0);
    EXPECT_EQ(style & (WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX), 0);

    const int inner = 590 - GetSystemMetrics(SM_CXVSCROLL);
    struct Place {
        int id, x, y, width, height;
    };
    // Several places overlap on purpose, such as IntroBox, FinishBox and DirectoryLabel at (5,
    // 75): they belong to different pages, and one page shows at a time.
    const Place places[] = {
        {LanguageLabel, 5, 194, 590, 20}, {IntroBox, 5, 75, 590, 278},       {DirectoryLabel, 5, 75, 590, 18},
        {DirectoryField, 5, 95, 555, 20}, {BrowseButton, 565, 95, 30, 20},   {ComponentArea, 5, 125, 590, 190},
        {SpaceRequired, 5, 320, inner - 5, 20}, {SpaceAvailable, 5, 340, inner - 5, 20},
        {ProgressLabel, 5, 75, 590, 20},  {ProgressList, 5, 100, 590, 253},  {FinishBox, 5, 75, 590, 278},
        {ProgramGroupBox, 5, 75, 590, 20}, {DesktopBox, 5, 95, 590, 20},     {QuickLaunchBox, 5, 115, 590, 20},
        {Next, 495, 370, 90, 20},         {Back, 400, 370, 90, 20},
    };
    for (const Place& p : places) {
        SCOPED_TRACE(p.id);
        HWND control = setup.Control(p.id);
        ASSERT_NE(control, nullptr);
        RECT r = {};
        GetWindowRect(control, &r);
        // Treats the rectangle as its two corner points and moves both from screen to client
        // coordinates, so the differences still give width and height.
        MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&r), 2);
        EXPECT_EQ(r.left, p.x);
        EXPECT_EQ(r.top, p.y);
        EXPECT_EQ(r.right - r.left, p.width);
        EXPECT_EQ(r.bottom - r.top, p.height);
    }
    // Checked apart from the table because its height is left out: Windows derives the height of a
    // closed drop-down list from its font.
    HWND list = setup.Control(LanguageList);
    RECT r = {};
    GetWindowRect(list, &r);
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&r), 2);
    EXPECT_EQ(r.left, 225);
    EXPECT_EQ(r.top, 214);
    EXPECT_EQ(r.right - r.left, 150);
    // The two lowest style bits hold the kind of combo box as a number from 1 to 3, so they are
    // compared as a whole. Testing for a set bit would also accept the other kinds.
    EXPECT_EQ(GetWindowLongA(list, GWL_STYLE) & 3, CBS_DROPDOWNLIST);
    EXPECT_EQ(ClassName(setup.Control(ProgressList)), "ListBox");
    // A sorted list box would put the progress lines in alphabetical order instead of the order in
    // which they were added.
    EXPECT_EQ(GetWindowLongA(setup.Control(ProgressList), GWL_STYLE) & LBS_SORT, 0);
    EXPECT_NE(GetWindowLongA(setup.Control(Next), GWL_STYLE) & BS_DEFPUSHBUTTON, 0);
}

TEST(SetupWizard, OneLanguageStartsOnTheIntroWhoseBackAsksTheCancelQuestion) {
    SetupSettings s = Product("Wizard One", {"EN"});
    AddComponent(s, "Program", 100, true, true);
    RunningSetup setup("wizard-one", s);
    ASSERT_TRUE(setup.Start());

    // With a single language there is nothing to choose, so the wizard opens on the intro. As the
    // first page its Back button carries the cancel caption and asks instead of going back.
    EXPECT_TRUE(setup.WaitForPage({IntroBox}));
    EXPECT_EQ(setup.Text(IntroBox), "EN intro");
    setup.ExpectCaptions("EN next", "EN cancel");
    HWND banner = setup.Control(Banner);
    ASSERT_NE(banner, nullptr);
    EXPECT_TRUE(IsShown(banner));
    const SIZE size = WindowSize(banner);
    EXPECT_EQ(size.cx, 590);
    EXPECT_EQ(size.cy, 60);
    EXPECT_TRUE(BannerShows(setup.window(), RGB(0, 0, 0))) << "no Logo.bmp: a black banner";
    ExpectLayout(setup);

    Click(setup.Control(Back));
    setup.AnswerCancelQuestion(IDNO, "EN cancelQuestion");
    EXPECT_FALSE(setup.process().HasExited());
    EXPECT_TRUE(setup.WaitForPage({IntroBox}));

    // Escape takes the same way as Back: on the first page it asks the cancel question, on the
    // shortcut page of a later test it returns to the page before.
    PressKey(setup.window(), VK_ESCAPE);
    setup.AnswerCancelQuestion(IDYES, "EN cancelQuestion");
    EXPECT_EQ(setup.process().WaitForExit(), 0);
}

// The banner keeps its place and size whatever the logo's: a smaller one
// shows at its top left, a larger one is clipped and leaves the page free.
TEST(SetupWizard, LogoBmpIsTheBannerClippedToItsPlace) {
    struct Case {
        int width, height;
        COLORREF colour;
    };
    // The banner's place is 590 by 60: 120 by 40 is smaller in both directions, 800 by 300 larger
    // in both.
    for (const Case& c : {Case{120, 40, RGB(255, 0, 0)}, Case{800, 300, RGB(0, 255, 0)}}) {
        SCOPED_TRACE(c.height);
        // Both passes use the same folder name; the destructor at the end of a pass kills the
        // process and deletes the folder before the next one is made.
        RunningSetup setup("wizard-logo", Product("Wizard Logo", {"EN"}));
        ASSERT_TRUE(WriteBytes(setup.folder() + "Logo.bmp",
                               BitmapFile(c.width, c.height, GetRValue(c.colour), GetGValue(c.colour), GetBValue(c.colour))));
        ASSERT_TRUE(setup.Start());
        HWND banner = setup.Control(Banner);
        const SIZE size = WindowSize(banner);
        EXPECT_EQ(size.cx, 590);
        EXPECT_EQ(size.cy, 60);
        EXPECT_TRUE(BannerShows(setup.window(), c.colour));
        setup.CancelAndExpectExit();
    }
}

TEST(SetupWizard, LanguagePagePreselectsTheSystemLanguageAndAChoiceRewritesEveryText) {
    // The low ten bits of a language identifier are the primary language, without the country:
    // 0x0409, English as used in the United States, gives 0x09.
    const std::string systemName = SystemLanguageName(GetUserDefaultLangID() & 0x3FF);
    if (systemName.empty()) GTEST_SKIP() << "the system's language has no name to match";
    std::string lowered = systemName;
    // Lowering the name makes it differ in case from the system's own, so the preselection
    // succeeds only if the comparison ignores case. The lambda takes an unsigned char because
    // tolower is undefined for negative values other than EOF.
    std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });

    // The system's language stands second, so a selection of 1 cannot be mistaken for a list that
    // simply starts on its first line.
    SetupSettings s = Product("Wizard Languages", {"Other", lowered});
    AddComponent(s, "Program", 2048, true, true);
    s.programGroupShortcuts.push_back(Shortcut(s, "Viewer"));
    RunningSetup setup("wizard-languages", s);
    ASSERT_TRUE(setup.Start());

    EXPECT_TRUE(setup.WaitForPage({LanguageLabel, LanguageList}));
    EXPECT_EQ(setup.Text(LanguageLabel), "Please choose your language:");
    HWND list = setup.Control(LanguageList);
    EXPECT_EQ(ComboLines(list), (std::vector<std::string>{"Other", lowered}));
    EXPECT_EQ(ComboSelection(list), 1) << "the system's language, in any letter case";
    setup.ExpectCaptions(lowered + " next", lowered + " cancel");

    SelectComboItem(list, 0);
    Click(setup.Control(Next));
    ASSERT_TRUE(setup.WaitForPage({IntroBox}));
    setup.ExpectCaptions("Other next", "Other back");
    EXPECT_EQ(setup.Text(IntroBox), "Other intro");
    // These controls belong to pages not yet shown. Reading them here proves that the choice
    // rewrote the texts of the whole wizard at once, not just those of the current page.
    EXPECT_EQ(setup.Text(DirectoryLabel), "Other directoryLabel");
    EXPECT_EQ(setup.Text(FirstComponentBox), "Other Program");
    EXPECT_EQ(setup.Text(SpaceRequired), "Other spaceRequired 2.00 KB");
    // The free space differs between machines, so only the start is compared: rfind with position
    // 0 can match nowhere but at the beginning.
    EXPECT_EQ(setup.Text(SpaceAvailable).rfind("Other spaceAvailable ", 0), 0u) << setup.Text(SpaceAvailable);
    EXPECT_EQ(setup.Text(ProgressLabel), "Other progressLabel");
    EXPECT_EQ(setup.Text(FinishBox), "Other finish");
    EXPECT_EQ(setup.Text(ProgramGroupBox), "Other programGroup");
    EXPECT_EQ(setup.Text(DesktopBox), "Other desktop");
    EXPECT_EQ(setup.Text(QuickLaunchBox), "Other quickLaunch");

    Click(setup.Control(Back));
    ASSERT_TRUE(setup.WaitForPage({LanguageLabel, LanguageList}));
    // Back on the first page the button means cancel again, but in the language just chosen rather
    // than the one preselected.
    setup.ExpectCaptions("Other next", "Other cancel");
    Click(setup.Control(Back));
    setup.AnswerCancelQuestion(IDYES, "Other cancelQuestion");
    EXPECT_EQ(setup.process().WaitForExit(), 0);
}

TEST(SetupWizard, NextAndBackWalkThePagesWithTheirCaptionsAndShortcuts) {
    SetupSettings s = Product("Wizard Pages", {"EN"});
    AddComponent(s, "Program", 100, true, true);
    s.programGroupShortcuts.push_back(Shortcut(s, "Viewer"));
    s.desktopShortcuts.push_back(Shortcut(s, "Viewer"));
    // The defaults are mixed so that a checked box, an unchecked box and a box without shortcuts
    // are each covered. No quick launch shortcut is added, so that box keeps its check mark but
    // cannot be changed.
    s.programGroupDefault = 1;
    s.desktopDefault = 0;
    s.quickLaunchDefault = 1;
    RunningSetup setup("wizard-pages", s);
    ASSERT_TRUE(setup.Start());
    const std::vector<int> directoryPage = {DirectoryLabel, DirectoryField, BrowseButton, ComponentArea,
                                            SpaceRequired, SpaceAvailable};
    const std::vector<int> shortcutPage = {ProgramGroupBox, DesktopBox, QuickLaunchBox};

    ASSERT_TRUE(setup.WaitForPage({IntroBox}));
    PressKey(setup.window(), VK_RETURN);
    ASSERT_TRUE(setup.WaitForPage(directoryPage));
    setup.ExpectCaptions("EN next", "EN back");
    EXPECT_EQ(setup.Text(DirectoryField), "C:\\Wizard Pages\\");
    EXPECT_EQ(setup.Text(DirectoryLabel), "EN directoryLabel");

    Click(setup.Control(Next));
    ASSERT_TRUE(setup.WaitForPage(shortcutPage));
    // The shortcut page is the last one before the installation, so Next is captioned as the
    // install button here.
    setup.ExpectCaptions("EN install", "EN back");
    EXPECT_TRUE(IsChecked(setup.Control(ProgramGroupBox)));
    EXPECT_TRUE(IsEnabled(setup.Control(ProgramGroupBox)));
    EXPECT_FALSE(IsChecked(setup.Control(DesktopBox)));
    EXPECT_TRUE(IsEnabled(setup.Control(DesktopBox)));
    EXPECT_TRUE(IsChecked(setup.Control(QuickLaunchBox))) << "an empty list keeps its default";
    EXPECT_FALSE(IsEnabled(setup.Control(QuickLaunchBox)));

    PressKey(setup.window(), VK_ESCAPE);
    ASSERT_TRUE(setup.WaitForPage(directoryPage));
    Click(setup.Control(Back));
    ASSERT_TRUE(setup.WaitForPage({IntroBox}));
    setup.ExpectCaptions("EN next", "EN cancel");

    Close(setup.window());
    setup.AnswerCancelQuestion(IDNO, "EN cancelQuestion");
    EXPECT_TRUE(setup.WaitForPage({IntroBox}));
    Close(setup.window());
    setup.AnswerCancelQuestion(IDYES, "EN cancelQuestion");
    EXPECT_EQ(setup.process().WaitForExit(), 0);
}

TEST(SetupWizard, DirectoryFieldUpdatesTheFreeSpaceAndTheFolderDialogCancelRestoresIt) {
    SetupSettings s = Product("Wizard Folder", {"EN"});
    AddComponent(s, "Program", 100, true, true);
    RunningSetup setup("wizard-folder", s);
    ASSERT_TRUE(setup.Start());
    Click(setup.Control(Next));
    ASSERT_TRUE(WaitUntil([&] { return IsShown(setup.Control(DirectoryField)); }));
    // Kept for comparison after the folder dialog is cancelled. The check against the dashes below
    // makes sure it is a real figure; otherwise the later comparisons would prove nothing.
    const std::string available = setup.Text(SpaceAvailable);
    EXPECT_EQ(available.rfind("EN spaceAvailable ", 0), 0u) << available;
    EXPECT_NE(available, "EN spaceAvailable ---");

    // Needs a machine without a drive Q:, for which the wizard shows dashes instead of a size.
    SetEditText(setup.Control(DirectoryField), "Q:\\Nowhere\\");
    EXPECT_TRUE(setup.WaitForText(SpaceAvailable, "EN spaceAvailable ---")) << setup.Text(SpaceAvailable);

    Click(setup.Control(BrowseButton));
    MessageBoxView dialog;
    ASSERT_TRUE(WaitForMessageBox(dialog, setup.process().id())) << "no folder dialog";
    const std::vector<std::string> texts = ChildTexts(dialog.window);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "EN directoryLabel"), texts.end());
    EXPECT_FALSE(IsEnabled(setup.window())) << "the wizard waits for the dialog";
    ASSERT_TRUE(AnswerMessageBox(dialog, IDCANCEL));
    EXPECT_TRUE(setup.WaitForText(DirectoryField, "C:\\Wizard Folder\\")) << "the directory from the file";
    EXPECT_TRUE(setup.WaitForText(SpaceAvailable, available));
    EXPECT_TRUE(IsEnabled(setup.window()));

    // The Windows folder is used because it is sure to exist, so the dialog can open on it.
    // GetWindowsDirectoryA gives it without a closing backslash, which is added for the field and
    // for the comparison.
    char windows[MAX_PATH] = {};
    GetWindowsDirectoryA(windows, MAX_PATH);
    SetEditText(setup.Control(DirectoryField), std::string(windows) + "\\");
    Click(setup.Control(BrowseButton));
    ASSERT_TRUE(WaitForMessageBox(dialog, setup.process().id()));
    ASSERT_TRUE(AnswerMessageBox(dialog, IDOK));
    EXPECT_TRUE(WaitUntil([&] {
        // Compared without regard to case, as Windows paths are, since the dialog may spell the
        // folder with other capitals than the field.
        return lstrcmpiA(setup.Text(DirectoryField).c_str(), (std::string(windows) + "\\").c_str()) == 0;
    })) << "the dialog starts at the field's folder and gives it with a backslash: " << setup.Text(DirectoryField);
    setup.CancelAndExpectExit();
}

TEST(SetupWizard, ComponentRowsShowNameSizeAndStateAndAddUpTheCheckedOnes) {
    SetupSettings s = Product("Wizard Components", {"EN"});
    AddComponent(s, "Fixed", 1025, true, false);
    AddComponent(s, "Optional", 2048, false, true);
    AddComponent(s, "Docs", 500000, true, true);
    RunningSetup setup("wizard-components", s);
    ASSERT_TRUE(setup.Start());
    Click(setup.Control(Next));
    ASSERT_TRUE(WaitUntil([&] { return IsShown(setup.Control(ComponentArea)); }));

    struct Row {
        const char* name;
        const char* size;
        bool checked, enabled;
    };
    // The sizes are divided by 1024 and shown with two decimals: 1025 gives 1.00, 2048 gives 2.00
    // and 500000 gives 488.28. The fixed component is checked but disabled, and its size label is
    // disabled with it.
    const Row rows[] = {{"EN Fixed", "1.00 KB", true, false},
                        {"EN Optional", "2.00 KB", false, true},
                        {"EN Docs", "488.28 KB", true, true}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        HWND box = setup.Control(FirstComponentBox + i);
        HWND size = setup.Control(FirstComponentSize + i);
        ASSERT_NE(box, nullptr);
        ASSERT_NE(size, nullptr);
        EXPECT_EQ(WindowText(box), rows[i].name);
        EXPECT_EQ(WindowText(size), rows[i].size);
        EXPECT_EQ(IsChecked(box), rows[i].checked);
        EXPECT_EQ(IsEnabled(box), rows[i].enabled);
        EXPECT_EQ(IsEnabled(size), rows[i].enabled);
        EXPECT_TRUE(IsShown(box));
        const int inner = 590 - GetSystemMetrics(SM_CXVSCROLL);
        RECT r = {};
        GetWindowRect(box, &r);
        // The place is measured from the box's own parent, not from the wizard's window, so the
        // rows count from the top of whatever holds them.
        MapWindowPoints(nullptr, GetParent(box), reinterpret_cast<POINT*>(&r), 2);
        EXPECT_EQ(r.left, 5);
        EXPECT_EQ(r.top, i * 20 + 5);
        // The box ends where the size label begins: 5 + (inner - 110) = inner - 105. The label is
        // 100 wide and so stops 5 short of inner, clear of a scroll bar.
        EXPECT_EQ(r.right - r.left, inner - 110);
        GetWindowRect(size, &r);
        MapWindowPoints(nullptr, GetParent(size), reinterpret_cast<POINT*>(&r), 2);
        EXPECT_EQ(r.left, inner - 105);
        EXPECT_EQ(r.top, i * 20 + 7);
        EXPECT_EQ(r.right - r.left, 100);
        EXPECT_EQ(r.bottom - r.top, 18);
    }
    // The fixed component counts although the user cannot change it, and the unchecked one does
    // not: 1025 + 500000 = 501025 bytes.
    EXPECT_EQ(setup.Text(SpaceRequired), "EN spaceRequired " + SizeText(1025 + 500000));
    EXPECT_EQ(GetWindowLongA(setup.Control(ComponentArea), GWL_STYLE) & WS_VSCROLL, 0) << "three rows fit";

    Click(setup.Control(FirstComponentBox + 1));
    EXPECT_TRUE(setup.WaitForText(SpaceRequired, "EN spaceRequired " + SizeText(1025 + 2048 + 500000)));
    // Docs was checked, so this click takes its 500000 off again and leaves 1025 + 2048 = 3073.
    Click(setup.Control(FirstComponentBox + 2));
    EXPECT_TRUE(setup.WaitForText(SpaceRequired, "EN spaceRequired " + SizeText(1025 + 2048)));
    setup.CancelAndExpectExit();
}

TEST(SetupWizard, TenComponentsMakeTheAreaScroll) {
    SetupSettings s = Product("Wizard Ten", {"EN"});
    for (int i = 0; i < 10; ++i) AddComponent(s, "Part " + std::to_string(i + 1), 10, true, true);
    RunningSetup setup("wizard-ten", s);
    ASSERT_TRUE(setup.Start());
    Click(setup.Control(Next));
    HWND area = setup.Control(ComponentArea);
    ASSERT_TRUE(WaitUntil([&] { return IsShown(area); }));
    EXPECT_NE(GetWindowLongA(area, GWL_STYLE) & WS_VSCROLL, 0);
    HWND first = setup.Control(FirstComponentBox);
    ASSERT_NE(setup.Control(FirstComponentBox + 9), nullptr);
    EXPECT_EQ(setup.Text(FirstComponentBox + 9), "EN Part 10");

    RECT before = {};
    GetWindowRect(first, &before);
    RECT client = {};
    GetClientRect(area, &client);
    // One step is 25 pixels, as far as the 210 pixels of content reach.
    const LONG step = std::min<LONG>(25, 210 - client.bottom);
    ASSERT_GT(step, 0);
    // Posted, so the call returns before the area has scrolled, and the wait below polls for the
    // result. The last argument is zero because the scroll bar belongs to the area itself and is
    // no separate control.
    PostMessageA(area, WM_VSCROLL, SB_LINEDOWN, 0);
    EXPECT_TRUE(WaitUntil([&] {
        RECT now = {};
        GetWindowRect(first, &now);
        return now.top == before.top - step;
    }));
    setup.CancelAndExpectExit();
}

// A product without components installs nothing: the installation page
// finishes at once.
SetupSettings EmptyProductWithFinalProgram(const std::string& name, const std::string& marker) {
    SetupSettings s = Product(name, {"EN"});
    s.finalProgram = "%WindowsSystem%\\cmd.exe";
    // The command leaves a file behind, so a test can tell from the marker's existence whether the
    // final program ran. The quotes keep a path with spaces in one piece.
    s.finalParameters = "/c echo started>\"" + marker + "\"";
    return s;
}

TEST(SetupWizardInstallPage, FinalProgramStartsAfterFinishOnly) {
    // The marker has a folder of its own, apart from the one RunningSetup deletes, so the test
    // removes it itself at the end.
    const std::string marker = FreshFolder("wizard-final-marker") + "final.txt";
    RunningSetup setup("wizard-final", EmptyProductWithFinalProgram("Wizard Final", marker));
    ASSERT_TRUE(setup.Start());
    Click(setup.Control(Next));
    ASSERT_TRUE(WaitUntil([&] { return IsShown(setup.Control(DirectoryField)); }));
    // The product has no shortcuts, so their page is skipped and the directory page is already the
    // last before the installation.
    setup.ExpectCaptions("EN install", "EN back");

    Click(setup.Control(Next));
    ASSERT_TRUE(setup.WaitForPage({ProgressLabel, ProgressList}));
    EXPECT_EQ(setup.Text(ProgressLabel), "EN progressLabel");
    // Next is disabled while the installation runs; its becoming enabled is the sign the tests use
    // for the end.
    ASSERT_TRUE(WaitUntil([&] { return IsEnabled(setup.Control(Next)); })) << "the installation ends";
    EXPECT_FALSE(IsEnabled(setup.Control(Back)));
    EXPECT_EQ(setup.Text(Next), "EN next") << "a finish text follows";
    // With Back disabled after the installation, Escape has nothing to act on. The close box, by
    // contrast, still asks, as the next test shows.
    PressKey(setup.window(), VK_ESCAPE);
    setup.ExpectNoMessageBox();

    PressKey(setup.window(), VK_RETURN);
    ASSERT_TRUE(setup.WaitForPage({FinishBox}));
    EXPECT_EQ(setup.Text(FinishBox), "EN finish");
    EXPECT_EQ(setup.Text(Next), "EN finishButton");
    EXPECT_FALSE(IsEnabled(setup.Control(Back)));
    EXPECT_FALSE(FileExists(marker)) << "not before the wizard has closed";

    Click(setup.Control(Next));
    EXPECT_EQ(setup.process().WaitForExit(), 0);
    // The final program is a process of its own and may write the marker after Setup.exe has
    // ended, so the test polls for it.
    EXPECT_TRUE(WaitUntil([&] { return FileExists(marker); })) << "the final program ran";
    DeleteTree(marker.substr(0, marker.rfind('\\') + 1));
}

TEST(SetupWizardInstallPage, ClosingAfterTheInstallationAsksAndYesEndsWithoutTheFinalProgram) {
    const std::string marker = FreshFolder("wizard-closed-marker") + "final.txt";
    RunningSetup setup("wizard-closed", EmptyProductWithFinalProgram("Wizard Closed", marker));
    ASSERT_TRUE(setup.Start());
    Click(setup.Control(Next));
    ASSERT_TRUE(WaitUntil([&] { return IsShown(setup.Control(DirectoryField)); }));
    Click(setup.Control(Next));
    ASSERT_TRUE(WaitUntil([&] { return IsEnabled(setup.Control(Next)); }));

    Close(setup.window());
    setup.AnswerCancelQuestion(IDNO, "EN cancelQuestion");
    EXPECT_TRUE(setup.WaitForPage({ProgressLabel, ProgressList}));
    Close(setup.window());
    setup.AnswerCancelQuestion(IDYES, "EN cancelQuestion");
    EXPECT_EQ(setup.process().WaitForExit(), 0);
    // That something does not happen cannot be polled for. This gives a final program started by
    // mistake time to write its marker before the check.
    Sleep(1500);
    EXPECT_FALSE(FileExists(marker)) << "a cancelled wizard starts no final program";
    DeleteTree(marker.substr(0, marker.rfind('\\') + 1));
}

TEST(SetupWizardInstallPage, SkippedPagesLeadStraightToTheInstallationAndTheEnd) {
    SetupSettings s = Product("Wizard Skipped", {"EN"});
    // With this directory the wizard shows no directory page. There are no shortcuts either, and
    // the finish text is cleared, so the installation page follows the intro directly and is also
    // the last.
    s.installDirectory = "\x01\x02";
    s.languages[0].finishText.clear();
    RunningSetup setup("wizard-skipped", s);
    ASSERT_TRUE(setup.Start());
    ASSERT_TRUE(setup.WaitForPage({IntroBox}));
    Click(setup.Control(Next));
    ASSERT_TRUE(setup.WaitForPage({ProgressLabel, ProgressList})) << "no directory page";
    ASSERT_TRUE(WaitUntil([&] { return IsEnabled(setup.Control(Next)); }));
    EXPECT_EQ(setup.Text(Next), "EN finishButton") << "no finish text: Next ends the wizard";
    Click(setup.Control(Next));
    EXPECT_EQ(setup.process().WaitForExit(), 0);
}


TEST(SetupWizardInstallPage, DuringTheInstallationReturnDoesNothingAndEscapeAsksTheCancelQuestion) {
    SetupSettings s = Product("Wizard Installing", {"EN"});
    AddComponent(s, "Program", 4000, true, true);
    RunningSetup setup("wizard-installing", s);
    const std::string target = FreshFolder("wizard-installing-target");
    // Enough entries that the keys arrive while the installation runs: 120
    // once were, until a file came to cost a millisecond or two.
    constexpr int EntryCount = 1500;
    test::PackBuilder pack;
    // Starting at 1000 keeps the numbers at four digits: the names run from f1000.txt to
    // f2499.txt.
    for (int i = 0; i < EntryCount; ++i) pack.StoredEntry("f" + std::to_string(1000 + i) + ".txt", "x");
    ASSERT_TRUE(WriteBytes(setup.folder() + "1", pack.Bytes()));
    ASSERT_TRUE(setup.Start());

    Click(setup.Control(Next));
    ASSERT_TRUE(WaitUntil([&] { return IsShown(setup.Control(DirectoryField)); }));
    // Replaces the product's directory. The component's destination is %Install%\, so its files
    // land directly in this folder, as the line expected for f1000.txt shows.
    SetEditText(setup.Control(DirectoryField), target);
    Click(setup.Control(Next));
    ASSERT_TRUE(setup.WaitForPage({ProgressLabel, ProgressList}));
    // Return goes first and Escape second: had Return acted, the page expected after the
    // installation would no longer be the progress page. Escape does ask here, unlike after the
    // installation has ended.
    PressKey(setup.window(), VK_RETURN);
    PressKey(setup.window(), VK_ESCAPE);
    setup.AnswerCancelQuestion(IDNO, "EN cancelQuestion");

    ASSERT_TRUE(WaitUntil([&] { return IsEnabled(setup.Control(Next)); }, 60000)) << "the installation goes on";
    EXPECT_TRUE(setup.WaitForPage({ProgressLabel, ProgressList})) << "Return did not act while Next was disabled";
    HWND list = setup.Control(ProgressList);
    const std::vector<std::string> lines = ListBoxLines(list);
    // The component's name, one line per file and an empty line at the end: 1500 + 2 = 1502.
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(EntryCount) + 2);
    EXPECT_EQ(lines.front(), "EN Program");
    EXPECT_EQ(lines[1], target + "f1000.txt");
    EXPECT_EQ(lines.back(), "");
    // The index of the topmost visible line; it is above 0 once the list has scrolled down.
    EXPECT_GT(SendMessageA(list, LB_GETTOPINDEX, 0, 0), 0) << "the list follows its last line";
    EXPECT_TRUE(FileExists(target + "f" + std::to_string(1000 + EntryCount - 1) + ".txt"));

    Click(setup.Control(Next));
    ASSERT_TRUE(setup.WaitForPage({FinishBox}));
    Click(setup.Control(Next));
    EXPECT_EQ(setup.process().WaitForExit(), 0);
    EXPECT_TRUE(FileExists(target + "f1000.txt")) << "a completed installation stays";
    DeleteTree(target);
}

// Runs with WINEDLLOVERRIDES=riched20,riched32,winmm=n,b in the environment
// Wine starts with: without it Wine takes its built-in libraries whatever lies
// in the folder, and the test would pass for any program. Wine reads the
// variable when a process starts, from the Linux side only.
TEST(SetupPlantedLibraries, SystemLibrariesPlantedBesideSetupAreNotLoaded) {
    RunningSetup setup("wizard-planted", Product("Wizard Planted", {"EN"}));
    const std::string folder = setup.folder();
    // The rich edit control, and the sound at the end of the installation.
    const std::vector<std::string> planted = {"RICHED20.DLL", "RICHED32.DLL", "WINMM.DLL"};
    // Checks the setup of the test itself first. If a load by name did not take the planted file,
    // the missing .loaded files at the end would prove nothing.
    ASSERT_EQ(PlantLibraries(folder, planted), "")
        << "a load by name must take the planted file: run with WINEDLLOVERRIDES=riched20,riched32,winmm=n,b";
    // Windows looks for a library in the folder of the program file, so Setup.exe has to lie
    // beside the planted ones; starting it from its usual place would not put it to the test.
    ASSERT_TRUE(CopyFileA(ProgramPath("Setup.exe").c_str(), (folder + "Setup.exe").c_str(), FALSE));

    ASSERT_TRUE(setup.Start(folder + "Setup.exe"));
    ASSERT_TRUE(setup.WaitForPage({IntroBox}));
    // RichEdit20A is the class registered by riched20 and RICHEDIT the one by riched32. Finding
    // either shows that a working library was loaded, not that loading was merely skipped.
    const std::string richEdit = ClassName(setup.Control(IntroBox));
    EXPECT_TRUE(richEdit == "RichEdit20A" || richEdit == "RICHEDIT") << richEdit;
    EXPECT_EQ(setup.Text(IntroBox), "EN intro");
    Click(setup.Control(Next));
    ASSERT_TRUE(WaitUntil([&] { return IsShown(setup.Control(DirectoryField)); }));
    Click(setup.Control(Next));
    ASSERT_TRUE(WaitUntil([&] { return IsEnabled(setup.Control(Next)); })) << "the installation ends with its sound";
    setup.CancelAndExpectExit();
    // A file with the library's name and .loaded is the sign that a planted one was loaded.
    // Checked after the process has ended, so late loads count, and before the destructor deletes
    // the folder.
    for (const std::string& name : planted) EXPECT_FALSE(FileExists(folder + name + ".loaded")) << name;
}

}  // namespace
}  // namespace suite
