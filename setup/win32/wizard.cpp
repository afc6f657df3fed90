#include "setup/win32/wizard.h"

#include <algorithm>

#include "common/path_names.h"
#include "setup/win32/free_space.h"
#include "setup/win32/overwrite_window.h"
#include "setup/win32/start_program.h"

namespace suite {
namespace {

using namespace wizard_id;
namespace g = gadgets;

constexpr int ControlCount = Back + 1;
constexpr int WindowWidth = 600;
constexpr int WindowHeight = 400;
// A banner of 590 x 60 pixels takes 140 KB at 32 bits; an item far larger
// than any banner gets the stand-in rather than the memory.
constexpr std::uint64_t MaxBannerBytes = 16u << 20;
constexpr int BannerWidth = 590;
constexpr int BannerHeight = 60;

// Width left beside a scroll bar, used even when the area does not scroll. It lines up the
// right-hand edges: a size text ends at inner - 5 inside the area, which starts at x 5, and the
// space lines end at 5 + (inner - 5), so both end at inner.
int InnerWidth() { return 590 - g::ScrollBarWidth(); }

const std::string& NameIn(const std::vector<std::string>& names, std::int32_t language) {
    static const std::string none;
    return language >= 0 && static_cast<std::size_t>(language) < names.size() ? names[static_cast<std::size_t>(language)]
                                                                               : none;
}

}  // namespace

Wizard::Wizard(const SetupSettings& settings, RunState& state, SetupSource& source)
    : settings_(settings), state_(state), source_(source) {}

HWND Wizard::ControlOf(int id) const {
    return id >= 0 && static_cast<std::size_t>(id) < controls_.size() ? controls_[static_cast<std::size_t>(id)]
                                                                      : nullptr;
}

bool Wizard::Keep(int id, HWND control) {
    if (control == nullptr) return false;
    controls_[static_cast<std::size_t>(id)] = control;
    return true;
}

bool Wizard::FreeSpaceOf(const std::string& root, std::uint64_t& freeBytes) {
    return QueryFreeSpace(root, freeBytes);
}

const LanguageTexts& Wizard::CurrentTexts() const { return TextsOfLanguage(settings_, state_.currentLanguage); }

void Wizard::UpdateSpaceInfo() {
    std::vector<bool> checked;
    for (std::size_t i = 0; i < componentBoxes_.size(); ++i) checked.push_back(IsComponentChecked(i));
    const std::int32_t total = CheckedTotal(settings_.components, checked);
    const SpaceLines lines =
        suite::UpdateSpaceInfo(space_, total, DirectoryFieldText(), CurrentTexts(), QueryFreeSpace);
    // An unflagged line holds no text, and setting it anyway would blank the control.
    if (lines.requiredChanged) g::SetText(ControlOf(SpaceRequired), lines.required);
    if (lines.availableChanged) g::SetText(ControlOf(SpaceAvailable), lines.available);
}

// Makes at most as many rows as there are check box identifiers; components beyond that get no box
// and count as unchecked. Boxes are appended in component order, so componentBoxes_[i] belongs to
// settings_.components[i], which the language change and the space total rely on.
bool Wizard::BuildComponentArea() {
    const auto& components = settings_.components;
    const std::size_t count = std::min<std::size_t>(components.size(), LastComponentBox - FirstComponentBox + 1);
    const int inner = InnerWidth();
    HWND window = window_.get();
    HWND area = ComponentAreaScrolls(count)
                    ? g::AddScrollArea(window, ComponentArea, 5, 125, 590, ComponentAreaHeight, inner,
                                       ComponentContentHeight(count), ComponentScrollStep)
                    : g::AddArea(window, ComponentArea, 5, 125, 590, ComponentAreaHeight);
    if (!Keep(ComponentArea, area)) return false;
    HWND content = g::AreaContent(area);
    for (std::size_t i = 0; i < count; ++i) {
        const ComponentEntry& c = components[i];
        const int row = static_cast<int>(i) * ComponentRowHeight;
        const int boxId = FirstComponentBox + static_cast<int>(i);
        const int sizeId = FirstComponentSize + static_cast<int>(i);
        HWND box = g::AddCheckBox(content, boxId, 5, row + 5, inner - 110, 20, NameIn(c.name, state_.currentLanguage),
                                  c.selected != 0);
        HWND size = g::AddText(content, sizeId, inner - 105, row + 7, 100, 18, SizeText(c.size), g::Align::Right);
        if (!Keep(boxId, box) || !Keep(sizeId, size)) return false;
        if (c.changeable == 0) {
            g::Enable(box, false);
            g::Enable(size, false);
        }
        componentBoxes_.push_back(box);
    }
    return true;
}

// Next and Back are left out because their captions depend on the page; ShowPage, which Apply
// calls afterwards, sets them.
void Wizard::ChangeLanguageTexts() {
    const LanguageTexts& t = CurrentTexts();
    g::SetRichText(ControlOf(IntroBox), t.introText);
    g::SetText(ControlOf(DirectoryLabel), t.directoryLabel);
    for (std::size_t i = 0; i < componentBoxes_.size(); ++i) {
        g::SetText(componentBoxes_[i], NameIn(settings_.components[i].name, state_.currentLanguage));
    }
    // A new language alters neither the total nor the drive, so without forgetting them both lines
    // would keep their old wording.
    ForgetSpaceInfo(space_);
    UpdateSpaceInfo();
    g::SetText(ControlOf(ProgressLabel), t.progressLabel);
    g::SetRichText(ControlOf(FinishBox), t.finishText);
    g::SetText(ControlOf(ProgramGroupBox), t.programGroupOption);
    g::SetText(ControlOf(DesktopBox), t.desktopOption);
    g::SetText(ControlOf(QuickLaunchBox), t.quickLaunchOption);
}

void Wizard::ChooseDirectory() {
    HWND field = ControlOf(DirectoryField);
    const std::string start = FolderToOpen(g::Text(field));
    std::string chosen;
    if (!g::ChooseFolder(MainWindow(), CurrentTexts().directoryLabel, start, chosen)) {
        chosen = state_.directories.installDir;  // what the settings gave, whatever was typed
    }
    g::SetText(field, chosen);
    g::Focus(field);
}

// The language is taken first because the captions and the finish-text fact that ShowPage uses
// depend on it. The result is true only on entering the installation page: Next from Shortcut
// gives true, while Cancel on the installation page stays there and gives false.
bool Wizard::Apply(const Transition& transition) {
    if (transition.takeLanguageChoice) {
        const int chosen = g::SelectedItem(ControlOf(LanguageList));
        // A negative index means that nothing is selected; the current language then stays.
        if (chosen >= 0) state_.currentLanguage = chosen;
        ChangeLanguageTexts();
    }
    const WizardPage previous = state_.page;
    // Only a real request is stored, so a plain page change cannot wipe out one already made.
    if (transition.quit != QuitRequest::KeepRunning) state_.quitRequest = transition.quit;
    ShowPage(transition.page);
    return state_.page == WizardPage::Install && previous != WizardPage::Install;
}

WizardFacts Wizard::CurrentFacts() const {
    return FactsOf(settings_, state_.directories.installDir, state_.currentLanguage);
}

bool Wizard::ClickButton(int id) {
    if (id == Next) return Apply(NextFrom(state_.page, CurrentFacts()));
    if (id == Back) return Apply(BackFrom(state_.page, CurrentFacts()));
    return false;
}

bool Wizard::Open() {
    // A file of the folder goes to the system's loader as ever; the image's
    // bytes become a bitmap in memory.
    const std::string file = source_.FileName(BannerItemName);
    std::string bytes;
    HBITMAP banner = !file.empty() ? g::LoadBitmapFile(file)
                     : source_.ReadWhole(BannerItemName, MaxBannerBytes, bytes) ? g::BitmapFromBytes(bytes)
                                                                                 : nullptr;
    if (banner == nullptr) banner = g::FilledBitmap(BannerWidth, BannerHeight, RGB(0, 0, 0));
    banner_.reset(banner);
    g::WindowOptions options;
    options.visible = false;  // shown once the first page is in place
    window_.reset(g::OpenWindow(settings_.productName, WindowWidth, WindowHeight, options));
    return window_ && Build();
}

bool Wizard::Build() {
    HWND window = window_.get();
    const SetupSettings& s = settings_;
    controls_.assign(ControlCount, nullptr);
    componentBoxes_.clear();
    // Settled before CurrentTexts is read, so that the controls are created in the preselected
    // language.
    state_.currentLanguage = PreselectLanguage(state_.currentLanguage, GetUserDefaultLangID(), s.languages);
    const LanguageTexts& t = CurrentTexts();
    const int inner = InnerWidth();

    if (!Keep(Banner, g::AddImage(window, Banner, 5, 5, 590, 60, static_cast<HBITMAP>(banner_.get()))) ||
        !Keep(LanguageLabel, g::AddText(window, LanguageLabel, 5, 194, 590, 20, LanguagePrompt, g::Align::Centre)) ||
        !Keep(LanguageList, g::AddDropDownList(window, LanguageList, 225, 214, 150, 139))) {
        return false;
    }
    // Items follow the order of settings_.languages because Apply uses the selected item's index
    // as the language index.
    for (const LanguageTexts& language : s.languages) g::AddItem(ControlOf(LanguageList), language.languageName);
    g::SelectItem(ControlOf(LanguageList), state_.currentLanguage);

    if (!Keep(IntroBox, g::AddRichEdit(window, IntroBox, 5, 75, 590, 278))) return false;
    g::SetRichText(ControlOf(IntroBox), t.introText);
    if (!Keep(DirectoryLabel, g::AddText(window, DirectoryLabel, 5, 75, 590, 18, t.directoryLabel)) ||
        !Keep(DirectoryField, g::AddEditField(window, DirectoryField, 5, 95, 555, 20, state_.directories.installDir)) ||
        !Keep(BrowseButton, g::AddButton(window, BrowseButton, 565, 95, 30, 20, "...")) || !BuildComponentArea() ||
        !Keep(SpaceRequired, g::AddText(window, SpaceRequired, 5, 320, inner - 5, 20, "", g::Align::Right)) ||
        !Keep(SpaceAvailable, g::AddText(window, SpaceAvailable, 5, 340, inner - 5, 20, "", g::Align::Right)) ||
        !Keep(ProgressLabel, g::AddText(window, ProgressLabel, 5, 75, 590, 20, t.progressLabel)) ||
        !Keep(ProgressList, g::AddListBox(window, ProgressList, 5, 100, 590, 253)) ||
        !Keep(FinishBox, g::AddRichEdit(window, FinishBox, 5, 75, 590, 278))) {
        return false;
    }
    progress_.Attach(ControlOf(ProgressList));
    g::SetRichText(ControlOf(FinishBox), t.finishText);

    struct ShortcutBox {
        int id;
        int y;
        const std::string& text;
        std::int32_t checked;
        bool hasShortcuts;
    };
    const ShortcutBox boxes[] = {
        {ProgramGroupBox, 75, t.programGroupOption, s.programGroupDefault, !s.programGroupShortcuts.empty()},
        {DesktopBox, 95, t.desktopOption, s.desktopDefault, !s.desktopShortcuts.empty()},
        {QuickLaunchBox, 115, t.quickLaunchOption, s.quickLaunchDefault, !s.quickLaunchShortcuts.empty()},
    };
    for (const ShortcutBox& b : boxes) {
        HWND box = g::AddCheckBox(window, b.id, 5, b.y, 590, 20, b.text, b.checked != 0);
        if (!Keep(b.id, box)) return false;
        // The box is disabled but keeps its default tick, which IsShortcutOptionChecked still
        // reports.
        if (!b.hasShortcuts) g::Enable(box, false);
    }

    if (!Keep(Separator, g::AddSeparator(window, Separator, 0, 360, WindowWidth, 2)) ||
        !Keep(Next, g::AddButton(window, Next, 495, 370, 90, 20, t.nextText, true)) ||
        !Keep(Back, g::AddButton(window, Back, 400, 370, 90, 20, t.backText))) {
        return false;
    }
    // Return and Escape arrive in HandleEvent as Shortcut events carrying the button's identifier,
    // and from there take the same path as a click.
    g::SetShortcut(window, g::Key::Return, Next);
    g::SetShortcut(window, g::Key::Escape, Back);
    for (int id = LanguageLabel; id <= QuickLaunchBox; ++id) g::Show(ControlOf(id), false);
    UpdateSpaceInfo();
    return true;
}

void Wizard::ShowFirstPage() {
    ShowPage(FirstPage(settings_));
    g::Show(MainWindow(), true);
    g::Activate(MainWindow());
}

void Wizard::ShowInstallationPage(std::int32_t language) {
    state_.currentLanguage = language;
    ChangeLanguageTexts();
    ShowPage(WizardPage::Install);
    g::Show(MainWindow(), true);
    g::Activate(MainWindow());
}

void Wizard::ShowPage(WizardPage page) {
    state_.page = page;
    for (int id = LanguageLabel; id <= QuickLaunchBox; ++id) g::Show(ControlOf(id), false);
    const PageLayout layout = LayoutOf(page, CurrentFacts());
    for (int id : layout.shown) g::Show(ControlOf(id), true);
    const LanguageTexts& t = CurrentTexts();
    HWND next = ControlOf(Next);
    HWND back = ControlOf(Back);
    // Unchanged has to be skipped, as CaptionText turns it into an empty caption.
    if (layout.next != Caption::Unchanged) g::SetText(next, CaptionText(layout.next, t));
    if (layout.back != Caption::Unchanged) g::SetText(back, CaptionText(layout.back, t));
    // Buttons are only disabled here, not enabled again. On the installation page Next comes back
    // through ShowInstallationFinished.
    if (layout.disableNext) g::Enable(next, false);
    if (layout.disableBack) g::Enable(back, false);
    if (layout.focusDirectoryField) g::Focus(ControlOf(DirectoryField));
}

bool Wizard::HandleEvent(const g::Event& event) {
    if (event.kind == g::EventKind::None || event.window != MainWindow()) return false;
    switch (event.kind) {
    // During the installation Return finds Next disabled and does nothing, while Escape still
    // reaches Back and asks to cancel.
    case g::EventKind::Shortcut:
        // A shortcut stands for its button only while that button can be clicked.
        return g::IsEnabled(ControlOf(event.control)) && ClickButton(event.control);
    case g::EventKind::CloseBox:
        state_.quitRequest = QuitRequest::CancelRequested;
        return false;
    case g::EventKind::Click:
    case g::EventKind::Notify:
        // Typing can bring many events, but UpdateSpaceInfo asks the drive again only when the
        // drive root in the text changes.
        if (event.control == DirectoryField) {
            UpdateSpaceInfo();
            return false;
        }
        // A new choice in the language list has no effect yet: Apply reads it when Next leaves the
        // language page.
        if (event.kind != g::EventKind::Click) return false;
        if (event.control == BrowseButton) {
            ChooseDirectory();
        } else if (event.control == Next || event.control == Back) {
            return ClickButton(event.control);
        } else if (event.control >= FirstComponentBox && event.control <= LastComponentBox) {
            UpdateSpaceInfo();
        }
        return false;
    case g::EventKind::None:
        return false;
    }
    return false;
}

void Wizard::Close() { window_.reset(); }

// ---- The installer's user interface ------------------------------------

void Wizard::ShowMessage(const std::string& title, const std::string& text) {
    // A message box holds up the caller until it is answered, so the list is brought up to date
    // first. The question methods and StartProgram do the same.
    ShowNewestProgress();
    g::MessageOk(MainWindow(), title, text);
}

OverwriteAnswer Wizard::AskOverwrite(const OverwriteQuestion& question) {
    ShowNewestProgress();
    return AskOverwriteQuestion(MainWindow(), question);
}

bool Wizard::AskYesNo(const std::string& title, const std::string& text) {
    ShowNewestProgress();
    return g::MessageYesNo(MainWindow(), title, text);
}

// Without suite:: the name would find this member again and call itself without end.
void Wizard::PlayAsteriskSound() { suite::PlayAsteriskSound(); }

void Wizard::StartProgram(const std::string& file, const std::string& parameters, const std::string& folder,
                          bool wait) {
    ShowNewestProgress();
    suite::StartProgram(file, parameters, folder, wait);
}

std::string Wizard::DirectoryFieldText() const { return g::Text(ControlOf(DirectoryField)); }

InstallChoices Wizard::Choices() const {
    InstallChoices choices;
    choices.folder = DirectoryFieldText();
    for (std::size_t i = 0; i < settings_.components.size(); ++i) choices.components.push_back(IsComponentChecked(i));
    choices.programGroup = IsShortcutOptionChecked(ShortcutOption::ProgramGroup);
    choices.desktop = IsShortcutOptionChecked(ShortcutOption::Desktop);
    choices.quickLaunch = IsShortcutOptionChecked(ShortcutOption::QuickLaunch);
    choices.language = state_.currentLanguage;
    return choices;
}

bool Wizard::IsComponentChecked(std::size_t index) const {
    if (index >= componentBoxes_.size()) return false;
    // A component the user may not change keeps the state the settings give,
    // whatever reaches its disabled box.
    const ComponentEntry& component = settings_.components[index];
    if (component.changeable == 0) return component.selected != 0;
    return g::IsChecked(componentBoxes_[index]);
}

bool Wizard::IsShortcutOptionChecked(ShortcutOption option) const {
    int id = ProgramGroupBox;
    if (option == ShortcutOption::Desktop) id = DesktopBox;
    if (option == ShortcutOption::QuickLaunch) id = QuickLaunchBox;
    HWND box = ControlOf(id);
    return box != nullptr && g::IsChecked(box);
}

// Enables Next, which the installation page had disabled, and shuts Back, which would still ask to
// cancel. With no finish text the next click ends the wizard, so Next takes the finish caption;
// otherwise it leads to the finish page. NextFrom makes the same choice.
void Wizard::ShowInstallationFinished() {
    ShowNewestProgress();
    const LanguageTexts& t = CurrentTexts();
    HWND next = ControlOf(Next);
    g::Enable(next, true);
    g::Enable(ControlOf(Back), false);
    g::SetText(next, t.finishText.empty() ? t.finishButtonText : t.nextText);
}


}  // namespace suite
