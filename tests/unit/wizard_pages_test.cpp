/*
 * Checks the decisions behind the setup wizard as plain functions, without opening a window.
 * Settings are condensed into a few facts, and these facts decide which controls a page shows,
 * what its buttons say and where Next and Back lead. Further groups cover the choice of a language
 * from the system's language number, the texts for required and free disk space, and the height at
 * which the component area starts to scroll. The space texts depend on a memory that is passed
 * from call to call, so the order of updates matters there; the page functions take everything
 * they need as arguments.
 */
#include "setup/wizard_pages.h"

#include <gtest/gtest.h>

#include <map>

namespace suite {
namespace {

using namespace wizard_id;

// The tables below pass these four flags by position, so their order must not change without going
// through each row.
WizardFacts Facts(bool severalLanguages, bool noShortcutLists, bool noDirectoryPage, bool hasFinishText) {
    WizardFacts f;
    f.severalLanguages = severalLanguages;
    f.noShortcutLists = noShortcutLists;
    f.noDirectoryPage = noDirectoryPage;
    f.hasFinishText = hasFinishText;
    return f;
}

TEST(WizardPages, EachPageShowsItsControlsAndCaptions) {
    struct Case {
        WizardPage page;
        WizardFacts facts;
        std::vector<int> shown;
        // Unchanged stands for a button whose text is left as it is, which differs from giving it
        // an empty text.
        Caption next, back;
        bool disableNext, disableBack, focus;
    };
    const WizardFacts plain = Facts(false, false, false, true);
    // The two Intro rows differ in the number of languages: with several there is a language page
    // to go back to, otherwise the button offers Cancel. On the Directory page Next becomes
    // Install when there are no shortcuts to ask about, because the installation is then the next
    // step. The install page blocks Next but leaves Cancel usable, and the finish page blocks
    // Back. The control numbers are compared in sequence, so 5, 7, 6 is not the same as 5, 6, 7.
    const Case cases[] = {
        {WizardPage::Language, plain, {LanguageList, LanguageLabel}, Caption::Next, Caption::Cancel, false, false, false},
        {WizardPage::Intro, Facts(true, false, false, true), {IntroBox}, Caption::Next, Caption::Back, false, false, false},
        {WizardPage::Intro, plain, {IntroBox}, Caption::Next, Caption::Cancel, false, false, false},
        {WizardPage::Directory, plain, {5, 7, 6, 8, 9, 10}, Caption::Next, Caption::Back, false, false, true},
        {WizardPage::Directory, Facts(false, true, false, true), {5, 7, 6, 8, 9, 10}, Caption::Install, Caption::Back, false,
         false, true},
        {WizardPage::Shortcut, plain, {14, 15, 16}, Caption::Install, Caption::Back, false, false, false},
        {WizardPage::Install, plain, {11, 12}, Caption::Next, Caption::Cancel, true, false, false},
        {WizardPage::Finish, plain, {13}, Caption::Finish, Caption::Unchanged, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.page));
        const PageLayout layout = LayoutOf(c.page, c.facts);
        EXPECT_EQ(layout.shown, c.shown);
        EXPECT_EQ(layout.next, c.next);
        EXPECT_EQ(layout.back, c.back);
        EXPECT_EQ(layout.disableNext, c.disableNext);
        EXPECT_EQ(layout.disableBack, c.disableBack);
        EXPECT_EQ(layout.focusDirectoryField, c.focus);
    }
}

TEST(WizardPages, NextLeadsThroughThePagesAndSkipsTheEmptyOnes) {
    struct Case {
        WizardPage from;
        WizardFacts facts;
        WizardPage to;
        QuitRequest quit;
        bool takeLanguage;
    };
    // No page is skipped with these facts; the rows that test a shortcut through the pages change
    // one flag each.
    const WizardFacts all = Facts(true, false, false, true);
    // Without a directory page Intro leads straight to Install, even though there are shortcut
    // lists, so the shortcut page is passed over as well. When there is no finish text, leaving
    // the install page ends the program, and the page stays Install because none follows. The
    // language choice is taken over on leaving the Language page and at no other step.
    const Case cases[] = {
        {WizardPage::Language, all, WizardPage::Intro, QuitRequest::KeepRunning, true},
        {WizardPage::Intro, all, WizardPage::Directory, QuitRequest::KeepRunning, false},
        {WizardPage::Intro, Facts(true, false, true, true), WizardPage::Install, QuitRequest::KeepRunning, false},
        {WizardPage::Directory, all, WizardPage::Shortcut, QuitRequest::KeepRunning, false},
        {WizardPage::Directory, Facts(true, true, false, true), WizardPage::Install, QuitRequest::KeepRunning, false},
        {WizardPage::Shortcut, all, WizardPage::Install, QuitRequest::KeepRunning, false},
        {WizardPage::Install, all, WizardPage::Finish, QuitRequest::KeepRunning, false},
        {WizardPage::Install, Facts(true, false, false, false), WizardPage::Install, QuitRequest::Completed, false},
        {WizardPage::Finish, all, WizardPage::Finish, QuitRequest::Completed, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.from));
        const Transition t = NextFrom(c.from, c.facts);
        EXPECT_EQ(t.page, c.to);
        EXPECT_EQ(t.quit, c.quit);
        EXPECT_EQ(t.takeLanguageChoice, c.takeLanguage);
    }
}

TEST(WizardPages, BackStepsBackOrAsksToCancel) {
    struct Case {
        WizardPage from;
        bool severalLanguages;
        WizardPage to;
        QuitRequest quit;
    };
    // Where no earlier page exists, Back asks to cancel and the page stays, so that a refused
    // cancel leaves the user where they were. The same holds while installing. On the finish page
    // Back does nothing at all: same page, no request to quit.
    const Case cases[] = {
        {WizardPage::Language, true, WizardPage::Language, QuitRequest::CancelRequested},
        {WizardPage::Intro, true, WizardPage::Language, QuitRequest::KeepRunning},
        {WizardPage::Intro, false, WizardPage::Intro, QuitRequest::CancelRequested},
        {WizardPage::Directory, false, WizardPage::Intro, QuitRequest::KeepRunning},
        {WizardPage::Shortcut, false, WizardPage::Directory, QuitRequest::KeepRunning},
        {WizardPage::Install, false, WizardPage::Install, QuitRequest::CancelRequested},
        {WizardPage::Finish, false, WizardPage::Finish, QuitRequest::KeepRunning},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.from));
        // The remaining facts are fixed, so the number of languages is the one thing that varies
        // between these rows.
        const Transition t = BackFrom(c.from, Facts(c.severalLanguages, false, false, true));
        EXPECT_EQ(t.page, c.to);
        EXPECT_EQ(t.quit, c.quit);
        // Going back must not take over a language, not even on the way to the Language page.
        EXPECT_FALSE(t.takeLanguageChoice);
    }
}

TEST(WizardPages, FactsComeFromTheSettings) {
    SetupSettings s;
    s.languages.resize(2);
    // The first language keeps an empty finish text, so the answer depends on the index that is
    // passed.
    s.languages[1].finishText = "done";
    EXPECT_FALSE(FactsOf(s, "C:\\x\\", 0).hasFinishText);
    EXPECT_TRUE(FactsOf(s, "C:\\x\\", 1).hasFinishText);
    EXPECT_FALSE(FactsOf(s, "C:\\x\\", 7).hasFinishText) << "an index past the list has no texts";
    EXPECT_TRUE(FactsOf(s, "C:\\x\\", 0).noShortcutLists);
    // One entry in one of the shortcut lists is enough to make the shortcut page worth showing.
    s.quickLaunchShortcuts.resize(1);
    EXPECT_FALSE(FactsOf(s, "C:\\x\\", 0).noShortcutLists);
    // The directory text made of the bytes 1 and 2 is a marker for leaving out the directory page.
    // It is compared as a whole, so adding the usual trailing backslash to it destroys its
    // meaning.
    EXPECT_TRUE(FactsOf(s, "\x01\x02", 0).noDirectoryPage);
    EXPECT_FALSE(FactsOf(s, "\x01\x02\\", 0).noDirectoryPage) << "exactly the two bytes";
    // Two languages are in the list here, and the answer is still no: the decision rests on
    // lastLanguage, the index of the last one. Only when that is 1 are there several, and
    // FirstPage follows the same value.
    EXPECT_FALSE(FactsOf(s, "", 0).severalLanguages);
    s.lastLanguage = 1;
    EXPECT_TRUE(FactsOf(s, "", 0).severalLanguages);
    EXPECT_EQ(FirstPage(s), WizardPage::Language);
    s.lastLanguage = 0;
    EXPECT_EQ(FirstPage(s), WizardPage::Intro);
}

TEST(WizardPages, CaptionsAreTheLanguagesTexts) {
    LanguageTexts t;
    t.nextText = "N";
    t.backText = "B";
    t.cancelText = "C";
    t.installText = "I";
    t.finishButtonText = "F";
    EXPECT_EQ(CaptionText(Caption::Next, t), "N");
    EXPECT_EQ(CaptionText(Caption::Back, t), "B");
    EXPECT_EQ(CaptionText(Caption::Cancel, t), "C");
    EXPECT_EQ(CaptionText(Caption::Install, t), "I");
    EXPECT_EQ(CaptionText(Caption::Finish, t), "F");
    // The empty text tells the caller nothing about the button; the caption value has to be looked
    // at before this text is used.
    EXPECT_EQ(CaptionText(Caption::Unchanged, t), "");
}

TEST(LanguagePreselection, SystemNamesByPrimaryNumber) {
    // Numbers in a gap (0x17, 0x28), past the last name (0x62 and up) and below zero give an empty
    // name. The French name is split into two literals because the a after \xE7 is itself a hex
    // digit and would be read as part of the escape.
    const std::map<int, std::string> cases = {
        {0x00, "Neutral"}, {0x07, "Deutsch"},  {0x09, "English"},  {0x0C, "Fran\xE7" "ais"},
        {0x10, "Italiano"}, {0x29, "Farsi"},   {0x2C, "Azeri"},    {0x38, "Faeroese"},
        {0x3F, "Kazak"},   {0x61, "Nepali"},   {0x17, ""},         {0x28, ""},
        {0x62, ""},        {0x3FF, ""},        {-1, ""},
    };
    for (const auto& [number, name] : cases) EXPECT_EQ(SystemLanguageName(number), name) << number;
}

TEST(LanguagePreselection, UpperCaseMapsLettersAndTheHighBytesOnly) {
    EXPECT_EQ(UpperCase("deutsch 1-z"), "DEUTSCH 1-Z");
    EXPECT_EQ(UpperCase("fran\xE7" "ais"), "FRAN\xC7" "AIS");
    // The bytes E0 to FF lose 20 hex, so E0 becomes C0 and FF becomes DF. Bytes already in the
    // upper range stay, and so do the brace and the backquote, which sit directly beside z and a.
    EXPECT_EQ(UpperCase("\xE0\xFF\xDF\xC0\x7F{`"), "\xC0\xDF\xDF\xC0\x7F{`");
}

TEST(LanguagePreselection, TheLastMatchingLanguageWinsElseTheDefaultStays) {
    // Builds language entries that have nothing but a name, the one field these cases vary.
    auto languages = [](std::vector<std::string> names) {
        std::vector<LanguageTexts> list(names.size());
        for (std::size_t i = 0; i < names.size(); ++i) list[i].languageName = names[i];
        return list;
    };
    // The lower ten bits of a language number are the primary language and the rest is the
    // regional variant: 0x0407 gives 0x07, and 0x0C0C gives 0x0C. Canada therefore finds the same
    // "Français" as France.
    const std::uint32_t germanGermany = 0x0407;
    const std::uint32_t frenchCanada = 0x0C0C;
    EXPECT_EQ(PreselectLanguage(0, germanGermany, languages({"English", "dEUTSCH"})), 1);
    // Entries 0 and 2 both match, and the later index is returned.
    EXPECT_EQ(PreselectLanguage(0, germanGermany, languages({"Deutsch", "English", "DEUTSCH"})), 2);
    // Without a match the first argument comes back, here 1, so the caller's default survives.
    EXPECT_EQ(PreselectLanguage(1, germanGermany, languages({"English", "Spanish"})), 1);
    EXPECT_EQ(PreselectLanguage(0, germanGermany, languages({"English", "German"})), 0) << "names, not meanings";
    EXPECT_EQ(PreselectLanguage(0, frenchCanada, languages({"English", "FRAN\xC7" "AIS"})), 1);
}

TEST(SpaceTexts, SizeTextReducesAboveOneMegabyte) {
    // A value moves to the next unit when it is above 1024, not at it: 1024 stays in bytes and
    // 1025 becomes 1.00 KB. One byte more than 1024 KB is still shown in KB, while 1025 KB becomes
    // 1.00 MB. Negative sizes are below the limit and keep the unit Byte. The smallest value is
    // written as a subtraction because 2147483648 does not fit an int before the sign is applied.
    const std::pair<std::int32_t, const char*> cases[] = {
        {0, "0.00 Byte"},          {1024, "1024.00 Byte"},     {1025, "1.00 KB"},
        {1048576, "1024.00 KB"},   {1048577, "1024.00 KB"},    {1025 * 1024, "1.00 MB"},
        {500000, "488.28 KB"},     {-5, "-5.00 Byte"},         {2147483647, "2.00 GB"},
        {-2147483647 - 1, "-2147483648.00 Byte"},
    };
    for (const auto& [n, text] : cases) EXPECT_EQ(SizeText(n), text) << n;
}

TEST(SpaceTexts, FreeSpaceReducesFromSixtyFourKilobytes) {
    // The fraction is lost from 64 KB on: 68 KB and 500 bytes show 68.00, where exact division
    // would give 68.49. Just below that limit 65535 is divided exactly and rounds up to the same
    // 64.00. The largest value runs out of unit names and ends in a space with nothing behind it.
    const std::pair<std::uint64_t, const char*> cases[] = {
        {500, "500.00 Byte"},
        {68 * 1024 + 500, "68.00 KB"},
        {65535, "64.00 KB"},
        {65536, "64.00 KB"},
        {1024, "1024.00 Byte"},
        {1025, "1.00 KB"},
        {std::uint64_t{3} << 30, "3.00 GB"},
        {std::uint64_t{5} << 40, "5.00 TB"},
        {~std::uint64_t{0}, "16.00 "},  // past the unit names
    };
    for (const auto& [bytes, text] : cases) EXPECT_EQ(FreeBytesText(bytes), text) << bytes;
}

TEST(SpaceTexts, DriveRootOfDrivesSharesAndBareNames) {
    // Two leading backslashes are stepped over, and the root then runs up to and including the
    // next backslash. For a network path this gives the server without its share. With no such
    // backslash the whole text is the root, as for "C:" and the empty path.
    const std::pair<const char*, const char*> cases[] = {
        {"C:\\Program Files\\Demo\\", "C:\\"},
        {"D:\\", "D:\\"},
        {"C:", "C:"},
        {"\\\\server\\share\\dir", "\\\\server\\"},
        {"\\\\server", "\\\\server"},
        {"\\\\", "\\\\"},
        {"\\\\\\x", "\\\\\\"},
        {"\\top\\x", "\\"},
        {"relative\\x", "relative\\"},
        {"", ""},
    };
    for (const auto& [path, root] : cases) EXPECT_EQ(DriveRootOf(path), root) << path;
}

TEST(SpaceTexts, FreeSpaceAsksForTheRootAndShowsDashesOnFailure) {
    std::vector<std::string> asked;
    // Writes a plausible number even when it reports failure, so the dashes prove that the result
    // is checked before the number is used.
    const FreeSpaceQuery query = [&](const std::string& root, std::uint64_t& bytes) {
        asked.push_back(root);
        bytes = 500;
        return root == "C:\\";
    };
    EXPECT_EQ(FreeSpaceText("C:\\Programs\\x", query), "500.00 Byte");
    EXPECT_EQ(FreeSpaceText("Q:\\x", query), "---");
    // Each text costs exactly one query, and the query sees the root instead of the folder that
    // was typed.
    EXPECT_EQ(asked, (std::vector<std::string>{"C:\\", "Q:\\"}));
}

// Holds the memory that successive updates compare against. The test framework builds a new object
// for each test, so each one starts with untouched memory and an empty list of queries.
class SpaceInfo : public ::testing::Test {
protected:
    SpaceInfo() {
        texts.spaceRequiredText = "Required:";
        texts.spaceAvailableText = "Free:";
    }
    SpaceLines Update(std::int32_t total, const std::string& field) {
        return UpdateSpaceInfo(memory, total, field, texts, query);
    }
    LanguageTexts texts;
    SpaceInfoMemory memory;
    std::vector<std::string> asked;
    // Records each root before answering, which lets a test prove that a drive was not asked. Free
    // space is 2048 bytes everywhere, shown as 2.00 KB, and "Q:\\" is the one drive that fails.
    FreeSpaceQuery query = [this](const std::string& root, std::uint64_t& bytes) {
        asked.push_back(root);
        bytes = 2048;
        return root != "Q:\\";
    };
};

TEST_F(SpaceInfo, LinesStayEmptyUntilTheirInputChanges) {
    // A total of 0 and an empty field equal what fresh memory holds, so neither line counts as
    // changed and no drive is touched.
    SpaceLines lines = Update(0, "");
    EXPECT_FALSE(lines.requiredChanged);
    EXPECT_FALSE(lines.availableChanged);
    EXPECT_TRUE(asked.empty());

    // Only the total moves, so the line for free space is not rewritten.
    lines = Update(1025, "");
    EXPECT_TRUE(lines.requiredChanged);
    EXPECT_EQ(lines.required, "Required: 1.00 KB");
    EXPECT_FALSE(lines.availableChanged);
}

TEST_F(SpaceInfo, TheDriveIsAskedOnlyWhenItsPartOfTheFieldChanges) {
    // The field is still being typed, but its root "C:\\" is already complete, and that is what
    // gets remembered. The longer path in the next update has the same root and causes no query.
    SpaceLines lines = Update(0, "C:\\Pro");
    EXPECT_TRUE(lines.availableChanged);
    EXPECT_EQ(lines.available, "Free: 2.00 KB");
    EXPECT_FALSE(Update(0, "C:\\Program Files\\").availableChanged);
    lines = Update(0, "Q:\\Program Files\\");
    EXPECT_EQ(lines.available, "Free: ---");
    lines = Update(0, "q:\\Program Files\\");
    EXPECT_TRUE(lines.availableChanged) << "the comparison is case-sensitive";
    // Four updates led to three queries. This matters because the field changes with each key
    // press and a query can be slow.
    EXPECT_EQ(asked, (std::vector<std::string>{"C:\\", "Q:\\", "q:\\"}));
}

TEST_F(SpaceInfo, ForgettingRewritesBothLines) {
    Update(300, "C:\\x");
    // The lines contain words of the current language, yet the memory knows only numbers and the
    // root. Without this call the second update would find nothing changed and the old words would
    // stay on the screen.
    ForgetSpaceInfo(memory);
    texts.spaceRequiredText = "Benoetigt:";
    texts.spaceAvailableText = "Frei:";
    const SpaceLines lines = Update(300, "C:\\x");
    EXPECT_EQ(lines.required, "Benoetigt: 300.00 Byte");
    EXPECT_EQ(lines.available, "Frei: 2.00 KB");
}

TEST(SpaceTotals, CheckedComponentsAddUpWrapping) {
    // The flags belong to the components by position. 2147483647 plus 1 wraps around to the
    // smallest 32-bit value, and a negative size lowers the total instead of being ignored.
    std::vector<ComponentEntry> components(3);
    components[0].size = 2147483647;
    components[1].size = 1;
    components[2].size = -5;
    EXPECT_EQ(CheckedTotal(components, {true, true, false}), -2147483647 - 1);
    EXPECT_EQ(CheckedTotal(components, {false, false, true}), -5);
    EXPECT_EQ(CheckedTotal(components, {false, false, false}), 0);
}

TEST(ComponentArea, TenComponentsMakeTheAreaScroll) {
    // Each component adds 20 and the area has 10 on top: 9 times 20 plus 10 is 190, and one more
    // makes 210. The visible height lies between the two, so the tenth component is the first to
    // need scrolling.
    EXPECT_EQ(ComponentContentHeight(9), 190);
    EXPECT_FALSE(ComponentAreaScrolls(9));
    EXPECT_EQ(ComponentContentHeight(10), 210);
    EXPECT_TRUE(ComponentAreaScrolls(10));
    EXPECT_FALSE(ComponentAreaScrolls(0));
}

}  // namespace
}  // namespace suite
