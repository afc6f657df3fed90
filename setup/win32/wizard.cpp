#include "wizard.h"

#include "macros.h"
#include "wizard_pages.h"

namespace suite {
namespace {

using namespace wizard_id;
namespace g = gadgets;

constexpr int ControlCount = Back + 1;
constexpr int WindowWidth = 600;

HWND ControlOf(const Installer& installer, int id) {
    const auto& controls = installer.wizard.controls;
    return id >= 0 && static_cast<std::size_t>(id) < controls.size() ? controls[static_cast<std::size_t>(id)]
                                                                        : nullptr;
}

// Keeps a made control under its identifier; false when it could not be made.
bool Keep(Installer& installer, int id, HWND control) {
    if (control == nullptr) return false;
    installer.wizard.controls[static_cast<std::size_t>(id)] = control;
    return true;
}

int InnerWidth() { return 590 - g::ScrollBarWidth(); }

const std::string& NameIn(const std::vector<std::string>& names, std::int32_t language) {
    static const std::string none;
    return language >= 0 && static_cast<std::size_t>(language) < names.size() ? names[static_cast<std::size_t>(language)]
                                                                               : none;
}

bool QueryFreeSpace(const std::string& root, std::uint64_t& freeBytes) {
    ULARGE_INTEGER available = {};
    // An empty removable drive must answer "---", not with the system's
    // "no disk" box.
    const UINT oldMode = SetErrorMode(SEM_FAILCRITICALERRORS);
    const BOOL ok = GetDiskFreeSpaceExA(root.c_str(), &available, nullptr, nullptr);
    SetErrorMode(oldMode);
    if (!ok) return false;
    freeBytes = available.QuadPart;
    return true;
}

void UpdateSpaceInfo(Installer& installer) {
    std::vector<bool> checked;
    for (std::size_t i = 0; i < installer.wizard.componentBoxes.size(); ++i) {
        checked.push_back(IsComponentChecked(installer, i));
    }
    const std::int32_t total = CheckedTotal(installer.settings.components, checked);
    const SpaceLines lines = UpdateSpaceInfo(installer.wizard.space, total, DirectoryFieldText(installer),
                                             CurrentTexts(installer), QueryFreeSpace);
    if (lines.requiredChanged) g::SetText(ControlOf(installer, SpaceRequired), lines.required);
    if (lines.availableChanged) g::SetText(ControlOf(installer, SpaceAvailable), lines.available);
}

bool BuildComponentArea(Installer& installer) {
    const auto& components = installer.settings.components;
    const std::size_t count = std::min<std::size_t>(components.size(), LastComponentBox - FirstComponentBox + 1);
    const int inner = InnerWidth();
    HWND window = installer.wizard.window.get();
    HWND area = ComponentAreaScrolls(count)
                    ? g::AddScrollArea(window, ComponentArea, 5, 125, 590, ComponentAreaHeight, inner,
                                       ComponentContentHeight(count), ComponentScrollStep)
                    : g::AddArea(window, ComponentArea, 5, 125, 590, ComponentAreaHeight);
    if (!Keep(installer, ComponentArea, area)) return false;
    HWND content = g::AreaContent(area);
    for (std::size_t i = 0; i < count; ++i) {
        const ComponentEntry& c = components[i];
        const int row = static_cast<int>(i) * ComponentRowHeight;
        const int boxId = FirstComponentBox + static_cast<int>(i);
        const int sizeId = FirstComponentSize + static_cast<int>(i);
        HWND box = g::AddCheckBox(content, boxId, 5, row + 5, inner - 110, 20,
                                  NameIn(c.name, installer.state.currentLanguage), c.selected != 0);
        HWND size = g::AddText(content, sizeId, inner - 105, row + 7, 100, 18, SizeText(c.size), g::Align::Right);
        if (!Keep(installer, boxId, box) || !Keep(installer, sizeId, size)) return false;
        if (c.changeable == 0) {
            g::Enable(box, false);
            g::Enable(size, false);
        }
        installer.wizard.componentBoxes.push_back(box);
    }
    return true;
}

void ChangeLanguageTexts(Installer& installer) {
    const LanguageTexts& t = CurrentTexts(installer);
    g::SetRichText(ControlOf(installer, IntroBox), t.introText);
    g::SetText(ControlOf(installer, DirectoryLabel), t.directoryLabel);
    for (std::size_t i = 0; i < installer.wizard.componentBoxes.size(); ++i) {
        g::SetText(installer.wizard.componentBoxes[i],
                   NameIn(installer.settings.components[i].name, installer.state.currentLanguage));
    }
    ForgetSpaceInfo(installer.wizard.space);
    UpdateSpaceInfo(installer);
    g::SetText(ControlOf(installer, ProgressLabel), t.progressLabel);
    g::SetRichText(ControlOf(installer, FinishBox), t.finishText);
    g::SetText(ControlOf(installer, ProgramGroupBox), t.programGroupOption);
    g::SetText(ControlOf(installer, DesktopBox), t.desktopOption);
    g::SetText(ControlOf(installer, QuickLaunchBox), t.quickLaunchOption);
}

void ChooseDirectory(Installer& installer) {
    HWND field = ControlOf(installer, DirectoryField);
    std::string start = g::Text(field);
    if (start.size() > 3 && start.back() == '\\') start.pop_back();
    std::string chosen;
    if (!g::ChooseFolder(MainWindow(installer), CurrentTexts(installer).directoryLabel, start, chosen)) {
        chosen = installer.state.directories.installDir;  // what the settings gave, whatever was typed
    }
    g::SetText(field, chosen);
    g::Focus(field);
}

void Apply(Installer& installer, const Transition& transition) {
    RunState& state = installer.state;
    if (transition.takeLanguageChoice) {
        const int chosen = g::SelectedItem(ControlOf(installer, LanguageList));
        if (chosen >= 0) state.currentLanguage = chosen;
        ChangeLanguageTexts(installer);
    }
    const WizardPage previous = state.page;
    if (transition.quit != KeepRunning) state.quitRequest = transition.quit;
    ShowPage(installer, transition.page);
    if (state.page == InstallPage && previous != InstallPage) StartInstallation(installer);
}

WizardFacts CurrentFacts(const Installer& installer) {
    return FactsOf(installer.settings, installer.state.directories.installDir, installer.state.currentLanguage);
}

void ClickButton(Installer& installer, int id) {
    if (id == Next) Apply(installer, NextFrom(installer.state.page, CurrentFacts(installer)));
    if (id == Back) Apply(installer, BackFrom(installer.state.page, CurrentFacts(installer)));
}

}  // namespace

const LanguageTexts& CurrentTexts(const Installer& installer) {
    static const LanguageTexts none;
    const auto& languages = installer.settings.languages;
    const std::int32_t language = installer.state.currentLanguage;
    return language >= 0 && static_cast<std::size_t>(language) < languages.size()
               ? languages[static_cast<std::size_t>(language)]
               : none;
}

bool BuildWizard(Installer& installer) {
    HWND window = installer.wizard.window.get();
    const SetupSettings& s = installer.settings;
    installer.wizard.controls.assign(ControlCount, nullptr);
    installer.wizard.componentBoxes.clear();
    installer.state.currentLanguage =
        PreselectLanguage(installer.state.currentLanguage, GetUserDefaultLangID(), s.languages);
    const LanguageTexts& t = CurrentTexts(installer);
    const int inner = InnerWidth();

    if (!Keep(installer, Banner,
              g::AddImage(window, Banner, 5, 5, 590, 60, static_cast<HBITMAP>(installer.wizard.banner.get()))) ||
        !Keep(installer, LanguageLabel, g::AddText(window, LanguageLabel, 5, 194, 590, 20, LanguagePrompt,
                                                   g::Align::Centre)) ||
        !Keep(installer, LanguageList, g::AddDropDownList(window, LanguageList, 225, 214, 150, 139))) {
        return false;
    }
    for (const LanguageTexts& language : s.languages) g::AddItem(ControlOf(installer, LanguageList), language.languageName);
    g::SelectItem(ControlOf(installer, LanguageList), installer.state.currentLanguage);

    if (!Keep(installer, IntroBox, g::AddRichEdit(window, IntroBox, 5, 75, 590, 278))) return false;
    g::SetRichText(ControlOf(installer, IntroBox), t.introText);
    if (!Keep(installer, DirectoryLabel, g::AddText(window, DirectoryLabel, 5, 75, 590, 18, t.directoryLabel)) ||
        !Keep(installer, DirectoryField,
              g::AddEditField(window, DirectoryField, 5, 95, 555, 20, installer.state.directories.installDir)) ||
        !Keep(installer, BrowseButton, g::AddButton(window, BrowseButton, 565, 95, 30, 20, "...")) ||
        !BuildComponentArea(installer) ||
        !Keep(installer, SpaceRequired, g::AddText(window, SpaceRequired, 5, 320, inner - 5, 20, "", g::Align::Right)) ||
        !Keep(installer, SpaceAvailable,
              g::AddText(window, SpaceAvailable, 5, 340, inner - 5, 20, "", g::Align::Right)) ||
        !Keep(installer, ProgressLabel, g::AddText(window, ProgressLabel, 5, 75, 590, 20, t.progressLabel)) ||
        !Keep(installer, ProgressList, g::AddListBox(window, ProgressList, 5, 100, 590, 253)) ||
        !Keep(installer, FinishBox, g::AddRichEdit(window, FinishBox, 5, 75, 590, 278))) {
        return false;
    }
    installer.wizard.progress.Attach(ControlOf(installer, ProgressList));
    g::SetRichText(ControlOf(installer, FinishBox), t.finishText);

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
        if (!Keep(installer, b.id, box)) return false;
        if (!b.hasShortcuts) g::Enable(box, false);
    }

    if (!Keep(installer, Separator, g::AddSeparator(window, Separator, 0, 360, WindowWidth, 2)) ||
        !Keep(installer, Next, g::AddButton(window, Next, 495, 370, 90, 20, t.nextText, true)) ||
        !Keep(installer, Back, g::AddButton(window, Back, 400, 370, 90, 20, t.backText))) {
        return false;
    }
    g::SetShortcut(window, g::Key::Return, Next);
    g::SetShortcut(window, g::Key::Escape, Back);
    for (int id = LanguageLabel; id <= QuickLaunchBox; ++id) g::Show(ControlOf(installer, id), false);
    UpdateSpaceInfo(installer);
    return true;
}

void ShowPage(Installer& installer, WizardPage page) {
    installer.state.page = page;
    for (int id = LanguageLabel; id <= QuickLaunchBox; ++id) g::Show(ControlOf(installer, id), false);
    const PageLayout layout = LayoutOf(page, CurrentFacts(installer));
    for (int id : layout.shown) g::Show(ControlOf(installer, id), true);
    const LanguageTexts& t = CurrentTexts(installer);
    HWND next = ControlOf(installer, Next);
    HWND back = ControlOf(installer, Back);
    if (layout.next != Caption::Unchanged) g::SetText(next, CaptionText(layout.next, t));
    if (layout.back != Caption::Unchanged) g::SetText(back, CaptionText(layout.back, t));
    if (layout.disableNext) g::Enable(next, false);
    if (layout.disableBack) g::Enable(back, false);
    if (layout.focusDirectoryField) g::Focus(ControlOf(installer, DirectoryField));
}

void HandleEvent(Installer& installer, const g::Event& event) {
    if (event.kind == g::EventKind::None || event.window != MainWindow(installer)) return;
    switch (event.kind) {
    case g::EventKind::Shortcut:
        // A shortcut stands for its button only while that button can be clicked.
        if (g::IsEnabled(ControlOf(installer, event.control))) ClickButton(installer, event.control);
        return;
    case g::EventKind::CloseBox:
        installer.state.quitRequest = CancelRequested;
        return;
    case g::EventKind::Click:
    case g::EventKind::Notify:
        if (event.control == DirectoryField) {
            UpdateSpaceInfo(installer);
            return;
        }
        if (event.kind != g::EventKind::Click) return;
        if (event.control == BrowseButton) {
            ChooseDirectory(installer);
        } else if (event.control == Next || event.control == Back) {
            ClickButton(installer, event.control);
        } else if (event.control >= FirstComponentBox && event.control <= LastComponentBox) {
            UpdateSpaceInfo(installer);
        }
        return;
    case g::EventKind::None:
        return;
    }
}

HWND MainWindow(const Installer& installer) { return installer.wizard.window.get(); }

void AppendProgressLine(Installer& installer, const std::string& text) { installer.wizard.progress.Add(text); }

void ShowNewestProgress(Installer& installer) { installer.wizard.progress.ShowNewest(); }

void ShowProgressWhenDue(Installer& installer) { installer.wizard.progress.ShowWhenDue(); }

std::string DirectoryFieldText(const Installer& installer) { return g::Text(ControlOf(installer, DirectoryField)); }

bool IsComponentChecked(const Installer& installer, std::size_t index) {
    const auto& boxes = installer.wizard.componentBoxes;
    if (index >= boxes.size()) return false;
    // A component the user may not change keeps the state the settings give,
    // whatever reaches its disabled box.
    const ComponentEntry& component = installer.settings.components[index];
    if (component.changeable == 0) return component.selected != 0;
    return g::IsChecked(boxes[index]);
}

bool IsShortcutBoxChecked(const Installer& installer, int boxId) {
    if (boxId != ProgramGroupBox && boxId != DesktopBox && boxId != QuickLaunchBox) return false;
    HWND box = ControlOf(installer, boxId);
    return box != nullptr && g::IsChecked(box);
}

void ShowInstallationFinished(Installer& installer) {
    ShowNewestProgress(installer);
    const LanguageTexts& t = CurrentTexts(installer);
    HWND next = ControlOf(installer, Next);
    g::Enable(next, true);
    g::Enable(ControlOf(installer, Back), false);
    g::SetText(next, t.finishText.empty() ? t.finishButtonText : t.nextText);
}

std::string ExpandInstallerMacros(Installer& installer, const std::string& text) {
    return ExpandMacros(text, installer.system, installer.state.directories, CurrentTexts(installer).languageName);
}

}  // namespace suite
