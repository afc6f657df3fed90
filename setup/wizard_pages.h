#pragma once
// The wizard's decisions without the window: its control identifiers, which
// controls and captions each page shows, where Next and Back lead, the
// language preselection, the size texts and when the two space lines change.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "setup/run_state.h"
#include "setup/settings.h"

namespace suite {

// The wizard's control identifiers, which its events carry.
namespace wizard_id {
constexpr int Separator = 0;
constexpr int Banner = 1;
constexpr int LanguageLabel = 2;
constexpr int LanguageList = 3;
constexpr int IntroBox = 4;
constexpr int DirectoryLabel = 5;
constexpr int DirectoryField = 6;
constexpr int BrowseButton = 7;
constexpr int ComponentArea = 8;
constexpr int SpaceRequired = 9;
constexpr int SpaceAvailable = 10;
constexpr int ProgressLabel = 11;
constexpr int ProgressList = 12;
constexpr int FinishBox = 13;
constexpr int ProgramGroupBox = 14;
constexpr int DesktopBox = 15;
constexpr int QuickLaunchBox = 16;
constexpr int FirstComponentBox = 17;    // 17 to 117, one per component
constexpr int LastComponentBox = 117;
constexpr int FirstComponentSize = 118;  // 118 to 218
constexpr int Next = 219;
constexpr int Back = 220;
}  // namespace wizard_id

constexpr const char* LanguagePrompt = "Please choose your language:";

// What decides the page sequence, taken from the settings at start-up.
struct WizardFacts {
    bool severalLanguages = false;   // lastLanguage is not 0
    bool noShortcutLists = false;    // all three shortcut lists are empty
    bool noDirectoryPage = false;    // InstallDir is exactly the bytes 0x01 0x02
    bool hasFinishText = false;      // finishText of the current language is not empty
};
WizardFacts FactsOf(const SetupSettings& settings, const std::string& installDir, std::int32_t currentLanguage);

enum class Caption { Unchanged, Next, Back, Cancel, Install, Finish };
// The language's text for a caption; empty for Unchanged.
std::string CaptionText(Caption caption, const LanguageTexts& texts);

struct PageLayout {
    std::vector<int> shown;          // the page's own controls, shown after 2 to 16 are hidden
    Caption next = Caption::Unchanged;
    Caption back = Caption::Unchanged;
    bool disableNext = false;
    bool disableBack = false;
    bool focusDirectoryField = false;
};
PageLayout LayoutOf(WizardPage page, const WizardFacts& facts);

// Where a click on Next or Back leads from a page.
struct Transition {
    WizardPage page;                   // the page to show (unchanged when quitting)
    QuitRequest quit = QuitRequest::KeepRunning;
    bool takeLanguageChoice = false;   // read the language list and rewrite every text first
};
Transition NextFrom(WizardPage page, const WizardFacts& facts);
Transition BackFrom(WizardPage page, const WizardFacts& facts);

// The first page after start-up.
WizardPage FirstPage(const SetupSettings& settings);

// The system's name of a primary language number, or "".
std::string SystemLanguageName(int number);
// "a" to "z" and the bytes 0xE0 to 0xFF become 0x20 lower; all else stays.
std::string UpperCase(const std::string& text);
// The language to preselect for the system's user language identifier: the
// last whose name matches the system's name of its primary language, else current.
std::int32_t PreselectLanguage(std::int32_t current, std::uint32_t userLanguageId,
                               const std::vector<LanguageTexts>& languages);

// Byte counts as texts with two decimals and a unit, "1.00 KB".
std::string SizeText(std::int32_t n);
std::string FreeBytesText(std::uint64_t freeBytes);
// The drive or share part of a path: "C:\", "\\server\", or the whole path
// when it has no backslash.
std::string DriveRootOf(const std::string& path);
// Free bytes on a drive root for the calling user; false when it cannot be asked.
using FreeSpaceQuery = std::function<bool(const std::string& root, std::uint64_t& freeBytes)>;
// The free space of path's drive as a text, or "---".
std::string FreeSpaceText(const std::string& path, const FreeSpaceQuery& query);

// The two space lines change only when their input changed.
struct SpaceInfoMemory {
    std::int32_t lastTotal = 0;
    std::string lastRoot;
};
struct SpaceLines {
    bool requiredChanged = false;
    std::string required;
    bool availableChanged = false;
    std::string available;
};
// The sum of the checked components' sizes, wrapping as 32-bit signed.
std::int32_t CheckedTotal(const std::vector<ComponentEntry>& components, const std::vector<bool>& checked);
SpaceLines UpdateSpaceInfo(SpaceInfoMemory& memory, std::int32_t total, const std::string& directoryText,
                           const LanguageTexts& texts, const FreeSpaceQuery& query);
// After a language change: both lines are written again.
void ForgetSpaceInfo(SpaceInfoMemory& memory);

// The component area's layout: rows of 20 pixels in a 190-pixel area.
constexpr int ComponentAreaHeight = 190;
constexpr int ComponentRowHeight = 20;
constexpr int ComponentScrollStep = 25;
int ComponentContentHeight(std::size_t componentCount);
bool ComponentAreaScrolls(std::size_t componentCount);

}  // namespace suite
