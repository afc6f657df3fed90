/*
 * Holds the wizard's rules apart from its window: which controls and captions a page has, where
 * Next and Back lead, and what the space lines say. FactsOf reduces the settings to a few flags,
 * LayoutOf, NextFrom and BackFrom answer from the page and those flags alone, and the caller
 * applies the results. The space functions work in the same way, with the disk query passed in and
 * the last shown values kept in the caller's SpaceInfoMemory.
 */
#include "setup/wizard_pages.h"

#include "common/text.h"

namespace suite {
namespace {

std::string WithUnit(float value, int unit) {
    static const char* const units[] = {"Byte", "KB", "MB", "GB", "TB"};
    std::string text = TwoDecimalsText(value);
    text += ' ';
    if (unit >= 1 && unit <= 5) text += units[unit - 1];
    return text;
}

const LanguageTexts* TextsOf(const SetupSettings& settings, std::int32_t language) {
    if (language < 0 || static_cast<std::size_t>(language) >= settings.languages.size()) return nullptr;
    return &settings.languages[static_cast<std::size_t>(language)];
}

}  // namespace

// The language flag comes from lastLanguage, not from the length of the list. A language index
// without texts counts as having no finish text, so Next then ends the wizard.
WizardFacts FactsOf(const SetupSettings& settings, const std::string& installDir, std::int32_t currentLanguage) {
    WizardFacts facts;
    facts.severalLanguages = settings.lastLanguage != 0;
    facts.noShortcutLists = settings.programGroupShortcuts.empty() && settings.desktopShortcuts.empty() &&
                            settings.quickLaunchShortcuts.empty();
    facts.noDirectoryPage = installDir == NoDirectoryPageMarker;
    const LanguageTexts* texts = TextsOf(settings, currentLanguage);
    facts.hasFinishText = texts != nullptr && !texts->finishText.empty();
    return facts;
}

std::string CaptionText(Caption caption, const LanguageTexts& texts) {
    switch (caption) {
    case Caption::Next: return texts.nextText;
    case Caption::Back: return texts.backText;
    case Caption::Cancel: return texts.cancelText;
    case Caption::Install: return texts.installText;
    case Caption::Finish: return texts.finishButtonText;
    case Caption::Unchanged: break;
    }
    return std::string();
}

// Captions have to agree with NextFrom and BackFrom: Directory shows Install exactly when
// noShortcutLists makes Next go straight to the installation, and Intro shows Cancel when there is
// no language page to return to.
PageLayout LayoutOf(WizardPage page, const WizardFacts& facts) {
    using namespace wizard_id;
    PageLayout layout;
    switch (page) {
    case WizardPage::Language:
        layout.shown = {LanguageList, LanguageLabel};
        layout.next = Caption::Next;
        layout.back = Caption::Cancel;
        break;
    case WizardPage::Intro:
        layout.shown = {IntroBox};
        layout.next = Caption::Next;
        layout.back = facts.severalLanguages ? Caption::Back : Caption::Cancel;
        break;
    case WizardPage::Directory:
        layout.shown = {DirectoryLabel, BrowseButton, DirectoryField, ComponentArea, SpaceRequired, SpaceAvailable};
        layout.next = facts.noShortcutLists ? Caption::Install : Caption::Next;
        layout.back = Caption::Back;
        layout.focusDirectoryField = true;
        break;
    case WizardPage::Shortcut:
        layout.shown = {ProgramGroupBox, DesktopBox, QuickLaunchBox};
        layout.next = Caption::Install;
        layout.back = Caption::Back;
        break;
    case WizardPage::Install:
        layout.shown = {ProgressLabel, ProgressList};
        layout.next = Caption::Next;
        layout.back = Caption::Cancel;
        layout.disableNext = true;
        break;
    case WizardPage::Finish:
        layout.shown = {FinishBox};
        layout.next = Caption::Finish;
        layout.back = Caption::Unchanged;
        layout.disableBack = true;
        break;
    }
    return layout;
}

// Starts from staying on the page, so a branch that only sets quit leaves the page alone.
Transition NextFrom(WizardPage page, const WizardFacts& facts) {
    Transition t{page};
    switch (page) {
    case WizardPage::Language:
        t.page = WizardPage::Intro;
        t.takeLanguageChoice = true;
        break;
    case WizardPage::Intro: t.page = facts.noDirectoryPage ? WizardPage::Install : WizardPage::Directory; break;
    case WizardPage::Directory: t.page = facts.noShortcutLists ? WizardPage::Install : WizardPage::Shortcut; break;
    case WizardPage::Shortcut: t.page = WizardPage::Install; break;
    case WizardPage::Install:
        if (facts.hasFinishText) {
            t.page = WizardPage::Finish;
        } else {
            t.quit = QuitRequest::Completed;
        }
        break;
    case WizardPage::Finish: t.quit = QuitRequest::Completed; break;
    }
    return t;
}

// Shortcut can go back to Directory without a test, because NextFrom reaches it only from there.
Transition BackFrom(WizardPage page, const WizardFacts& facts) {
    Transition t{page};
    switch (page) {
    case WizardPage::Language: t.quit = QuitRequest::CancelRequested; break;
    case WizardPage::Intro:
        if (facts.severalLanguages) {
            t.page = WizardPage::Language;
        } else {
            t.quit = QuitRequest::CancelRequested;
        }
        break;
    case WizardPage::Directory: t.page = WizardPage::Intro; break;
    case WizardPage::Shortcut: t.page = WizardPage::Directory; break;
    case WizardPage::Install: t.quit = QuitRequest::CancelRequested; break;
    case WizardPage::Finish: break;  // the button is disabled
    }
    return t;
}

// Has to use the same test as severalLanguages in FactsOf, since Back on the intro page returns to
// the language page on that flag.
WizardPage FirstPage(const SetupSettings& settings) {
    return settings.lastLanguage != 0 ? WizardPage::Language : WizardPage::Intro;
}

// Numbers without an entry, such as 0x17, give an empty name. The French literal is in two pieces
// because the hex escape would otherwise run on into the letter a.
std::string SystemLanguageName(int number) {
    struct Name {
        int number;
        const char* name;
    };
    // The Windows primary language numbers; the names are compared byte for
    // byte with the ones a "Settings" file gives (system code page).
    static const Name names[] = {
        {0x00, "Neutral"},    {0x01, "Arabic"},     {0x02, "Bulgarian"},  {0x03, "Catalan"},
        {0x04, "Chinese"},    {0x05, "Czech"},      {0x06, "Danish"},     {0x07, "Deutsch"},
        {0x08, "Greek"},      {0x09, "English"},    {0x0A, "Spanish"},    {0x0B, "Finnish"},
        {0x0C, "Fran\xE7" "ais"}, {0x0D, "Hebrew"}, {0x0E, "Hungarian"},  {0x0F, "Icelandic"},
        {0x10, "Italiano"},   {0x11, "Japanese"},   {0x12, "Korean"},     {0x13, "Dutch"},
        {0x14, "Norwegian"},  {0x15, "Polish"},     {0x16, "Portuguese"}, {0x18, "Romanian"},
        {0x19, "Russian"},    {0x1A, "Croatian"},   {0x1B, "Slovak"},     {0x1C, "Albanian"},
        {0x1D, "Swedish"},    {0x1E, "Thai"},       {0x1F, "Turkish"},    {0x20, "Urdu"},
        {0x21, "Indonesian"}, {0x22, "Ukrainian"},  {0x23, "Belarusian"}, {0x24, "Slovenian"},
        {0x25, "Estonian"},   {0x26, "Latvian"},    {0x27, "Lithuanian"}, {0x29, "Farsi"},
        {0x2A, "Vietnamese"}, {0x2B, "Armenian"},   {0x2C, "Azeri"},      {0x2D, "Basque"},
        {0x2F, "Macedonian"}, {0x36, "Afrikaans"},  {0x37, "Georgian"},   {0x38, "Faeroese"},
        {0x39, "Hindi"},      {0x3E, "Malay"},      {0x3F, "Kazak"},      {0x41, "Swahili"},
        {0x43, "Uzbek"},      {0x44, "Tatar"},      {0x45, "Bengali"},    {0x46, "Punjabi"},
        {0x47, "Gujarati"},   {0x48, "Oriya"},      {0x49, "Tamil"},      {0x4A, "Telugu"},
        {0x4B, "Kannada"},    {0x4C, "Malayalam"},  {0x4D, "Assamese"},   {0x4E, "Marathi"},
        {0x4F, "Sanskrit"},   {0x57, "Konkani"},    {0x58, "Manipuri"},   {0x59, "Sindhi"},
        {0x60, "Kashmiri"},   {0x61, "Nepali"},
    };
    for (const Name& n : names) {
        if (n.number == number) return n.name;
    }
    return std::string();
}

// Works on single bytes: a to z and the bytes from 0xE0 up move down by 0x20, so 0xE7 in the
// French name becomes 0xC7. PreselectLanguage passes both names through it to ignore case.
std::string UpperCase(const std::string& text) {
    std::string upper = text;
    for (char& c : upper) {
        const unsigned char b = static_cast<unsigned char>(c);
        if ((b >= 'a' && b <= 'z') || b >= 0xE0) c = static_cast<char>(b - 0x20);
    }
    return upper;
}

// The low ten bits are the primary language: 0x0407 gives 0x07, Deutsch, compared as DEUTSCH. The
// search does not stop at a hit, so the last of several equal names wins; without a match current
// is returned unchanged.
std::int32_t PreselectLanguage(std::int32_t current, std::uint32_t userLanguageId,
                               const std::vector<LanguageTexts>& languages) {
    const std::string system = UpperCase(SystemLanguageName(static_cast<int>(userLanguageId & 0x3FF)));
    for (std::size_t i = 0; i < languages.size(); ++i) {
        if (UpperCase(languages[i].languageName) == system) current = static_cast<std::int32_t>(i);
    }
    return current;
}

// Whole steps of 1024 are shifted away, dropping the remainder, and a last division gives the
// decimals. For 3000000 one shift leaves 2929 at unit 2; 2929 / 1024 is about 2.86 at unit 3, MB.
// Exactly 1024 stays in its unit.
std::string SizeText(std::int32_t n) {
    int unit = 1;
    while (n > 1048576) {
        n >>= 10;
        ++unit;
    }
    if (n > 1024) return WithUnit(static_cast<float>(n) / 1024.0f, unit + 1);
    return WithUnit(static_cast<float>(n), unit);
}

// Shifts already from 65536 on, unlike SizeText. 10737418240 becomes 10485760 and then 10240 at
// unit 3, and the last division gives 10 at unit 4, GB.
std::string FreeBytesText(std::uint64_t freeBytes) {
    int unit = 1;
    while (freeBytes >= 65536) {
        freeBytes >>= 10;
        ++unit;
    }
    if (freeBytes > 1024) return WithUnit(static_cast<float>(freeBytes) / 1024.0f, unit + 1);
    return WithUnit(static_cast<float>(freeBytes), unit);
}

std::string DriveRootOf(const std::string& path) {
    std::size_t slash;
    if (path.compare(0, 2, "\\\\") == 0) {
        slash = path.find('\\', 2);
    } else {
        slash = path.find('\\');
    }
    if (slash == std::string::npos) return path;
    return path.substr(0, slash + 1);
}

std::string FreeSpaceText(const std::string& path, const FreeSpaceQuery& query) {
    std::uint64_t freeBytes = 0;
    if (!query(DriveRootOf(path), freeBytes)) return "---";
    return FreeBytesText(freeBytes);
}

std::int32_t CheckedTotal(const std::vector<ComponentEntry>& components, const std::vector<bool>& checked) {
    std::uint32_t total = 0;  // wraps like the 32-bit signed sum it stands for
    for (std::size_t i = 0; i < components.size() && i < checked.size(); ++i) {
        if (checked[i]) total += static_cast<std::uint32_t>(components[i].size);
    }
    return static_cast<std::int32_t>(total);
}

// memory holds what the lines last showed, and only a line whose value differs is built. Typing on
// from C:\Da to C:\Data keeps the root, so the drive is not asked again; changing to D:\Data
// causes a query.
SpaceLines UpdateSpaceInfo(SpaceInfoMemory& memory, std::int32_t total, const std::string& directoryText,
                           const LanguageTexts& texts, const FreeSpaceQuery& query) {
    SpaceLines lines;
    if (total != memory.lastTotal) {
        lines.requiredChanged = true;
        lines.required = texts.spaceRequiredText + " " + SizeText(total);
        memory.lastTotal = total;
    }
    const std::string root = DriveRootOf(directoryText);
    if (root != memory.lastRoot) {
        memory.lastRoot = root;
        lines.availableChanged = true;
        lines.available = texts.spaceAvailableText + " " + FreeSpaceText(root, query);
    }
    return lines;
}

// Sets values that a real total and drive root differ from, so the next UpdateSpaceInfo builds
// both lines again.
void ForgetSpaceInfo(SpaceInfoMemory& memory) {
    memory.lastTotal = -1;
    memory.lastRoot.clear();
}

int ComponentContentHeight(std::size_t componentCount) {
    return static_cast<int>(componentCount) * ComponentRowHeight + 10;
}

// Content exactly as high as the area still fits and does not scroll.
bool ComponentAreaScrolls(std::size_t componentCount) {
    return ComponentContentHeight(componentCount) > ComponentAreaHeight;
}

}  // namespace suite
